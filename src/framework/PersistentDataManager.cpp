#include "framework/PersistentDataManager.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/services/DataFolder.h"
#include "engine/services/FileIO.h"
#include "engine/services/Log.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataRepair.h"

void PersistentDataManager::ConnectManager() {
    if (GameManager::instance) RegisterIn(GameManager::instance->persistentDataManager);
}

void PersistentDataManager::Setup() {
    ConnectManager();
    SubscribeToEvents();
    const auto& folder = gameObject().engine().options().dataFolder;
    persistentDataPath = folder ? (*folder / kFileName).string() : std::string();
    Load();
}

void PersistentDataManager::BuildDefaults() {
    persistentData = PersistentData{};
    persistentData.soundOn = true;
    persistentData.hapticsOn = true;
    AddMissingKinds();
}

void PersistentDataManager::AddMissingKinds() {
    if (!GameManager::instance) return;
    for (const auto& settings : GameManager::instance->animalSettingsList) {
        if (!settings || GetAnimalCardData(settings->type)) continue;
        if (!IsKnownAnimalType(settings->type)) {
            engine::Log::Warning("animal settings \"" + settings->displayName + "\" have the unknown kind " +
                                 std::to_string(static_cast<int>(settings->type)) + "; no card is made for it");
            continue;
        }
        auto card = std::make_shared<AnimalCardData>();
        card->animalType = settings->type;
        card->level = 0;
        persistentData.animalCardDatasList.push_back(std::move(card));
    }
}

void PersistentDataManager::Load() {
    keepDamagedFile_ = false;
    std::error_code ec;
    if (persistentDataPath.empty() ||
        std::filesystem::symlink_status(persistentDataPath, ec).type() == std::filesystem::file_type::not_found) {
        BuildDefaults();
        return;
    }
    std::string bytes;
    std::string problem;
    if (auto error = engine::ReadWholeFile(persistentDataPath, bytes)) {
        problem = *error;
    } else {
        DecodeResult decoded = DecodePersistentData(bytes);
        if (decoded.data) {
            persistentData = std::move(*decoded.data);
            for (const std::string& line : RepairLoadedData(persistentData, GameManager::maxPackMembers))
                engine::Log::Warning(persistentDataPath + ": " + line);
            AddMissingKinds();
            return;
        }
        problem = decoded.error;
    }
    const auto aside = engine::SetFileAside(persistentDataPath, kUnreadableSuffix);
    // A damaged file that cannot be set aside is not written over in this run.
    keepDamagedFile_ = !aside;
    engine::Log::Warning(persistentDataPath + ": " + problem + "; starting from the defaults and " +
                         (aside ? "keeping the file as " + aside->string()
                                : std::string("leaving the file in place (it could not be set aside)")));
    BuildDefaults();
}

bool PersistentDataManager::Save() {
    if (persistentDataPath.empty()) return false;  // a run without a data folder keeps nothing
    saveFailed_ = !Write();
    return !saveFailed_;
}

bool PersistentDataManager::Write() {
    if (keepDamagedFile_) {
        engine::Log::Error("saving failed: " + persistentDataPath +
                           " holds a damaged file that could not be set aside; it is not written over");
        return false;
    }
    std::filesystem::path path(persistentDataPath);
    if (auto error = engine::EnsureFolder(path.parent_path())) {
        engine::Log::Error("saving failed: " + *error);
        return false;
    }
    if (auto error = engine::WriteFileAtomically(path, EncodePersistentData(persistentData))) {
        engine::Log::Error("saving failed: " + *error);
        return false;
    }
    return true;
}

PersistentDataManager::CardRef PersistentDataManager::GetAnimalCardData(AnimalSettings::Type animalType) const {
    for (const auto& card : persistentData.animalCardDatasList)
        if (card && card->animalType == animalType) return card;
    return nullptr;
}

void PersistentDataManager::AddPackMemberAnimalCardData(const CardRef& card, int index) {
    if (!card) return;
    auto& pack = persistentData.currentPackAnimalCardDatasList;
    if (index < 0 || static_cast<std::size_t>(index) >= pack.size())
        pack.push_back(card);
    else
        pack.insert(pack.begin() + index, card);
}

void PersistentDataManager::ReplacePackMemberAnimalCardData(const CardRef& newMember, const CardRef& memberToBeReplaced) {
    if (!newMember) return;
    auto& pack = persistentData.currentPackAnimalCardDatasList;
    // Inserted first and the replaced record removed after, so that a record replacing itself, in the pack or
    // not, leaves the pack as it was.
    const auto at = std::find(pack.begin(), pack.end(), memberToBeReplaced);
    if (!memberToBeReplaced || at == pack.end()) {
        pack.push_back(newMember);
    } else {
        pack.insert(at, newMember);
    }
    if (!memberToBeReplaced) return;
    const auto replaced = std::find(pack.begin(), pack.end(), memberToBeReplaced);
    if (replaced != pack.end()) pack.erase(replaced);
}

void PersistentDataManager::RelocatePackMemberAnimalCardData(const CardRef& first, const CardRef& second) {
    auto pack = persistentData.currentPackAnimalCardDatasList;
    auto a = std::find(pack.begin(), pack.end(), first);
    auto b = std::find(pack.begin(), pack.end(), second);
    if (!first || !second || a == pack.end() || b == pack.end()) return;
    std::iter_swap(a, b);
    persistentData.currentPackAnimalCardDatasList = std::move(pack);
}

void PersistentDataManager::ErasePersistentData() {
    persistentData = PersistentData{};
    AddMissingKinds();
    Save();
}
