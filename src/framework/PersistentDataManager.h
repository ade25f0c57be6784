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
    // and when there is no data folder.
    bool Save();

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
    void Load();
    void BuildDefaults();
    void AddMissingKinds();
};
