#pragma once
// Keeps the save record in memory for every part to read and change, loads it once at set-up and writes the
// whole file on the save triggers.

#include <memory>
#include <string>

#include "Data/AnimalSettings.h"
#include "framework/Manager.h"
#include "framework/PersistentDataRecords.h"

class PersistentDataManager : public Manager {
public:
    using AnimalCardData = ::AnimalCardData;
    using PersistentData = ::PersistentData;
    using CardRef = std::shared_ptr<AnimalCardData>;

    static constexpr const char* kFileName = "PersistentData.data";
    static constexpr const char* kUnreadableSuffix = ".bad";

    PersistentData persistentData;
    std::string persistentDataPath;  // empty when the run keeps no data folder

    static void DescribeFields(engine::FieldBinder<PersistentDataManager>& b) { b.Base<Manager>(); }

    void Setup() override;
    // Writes the whole record atomically; a failed write keeps the previous file and is logged. False on failure
    // and when there is no data folder. A damaged file that the load could not set aside is never written over.
    bool Save();
    // The last save failed: what is on disk lags behind the record.
    bool SaveFailed() const { return saveFailed_; }

    CardRef GetAnimalCardData(AnimalSettings::Type animalType) const;
    // Inserts at `index` (-1 appends); an index past the end appends.
    void AddPackMemberAnimalCardData(const CardRef& card, int index);
    // The new card takes the place of the replaced one (appended when that one is not in the pack), then the
    // first entry of the replaced one leaves: a card replacing itself leaves the pack as it was.
    void ReplacePackMemberAnimalCardData(const CardRef& newMember, const CardRef& memberToBeReplaced);
    // Swaps two pack members; nothing happens unless both are in the pack.
    void RelocatePackMemberAnimalCardData(const CardRef& first, const CardRef& second);
    // A new empty record (both switches off, no pose), with a locked card per settings entry, saved at once.
    void ErasePersistentData();

protected:
    void ConnectManager() override;

private:
    // Loads the file, or the defaults when there is none. A file that cannot be read is set aside (numbered,
    // so no earlier copy is lost); a readable one is repaired (RepairLoadedData) with every change logged.
    void Load();
    bool Write();
    void BuildDefaults();
    // A locked level-0 card for every kind of the settings list that has none; settings of an unknown kind
    // get no card.
    void AddMissingKinds();

    bool keepDamagedFile_ = false;
    bool saveFailed_ = false;
};
