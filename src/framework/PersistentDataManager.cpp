#include "framework/PersistentDataManager.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/services/DataFolder.h"
#include "engine/services/FileIO.h"
#include "engine/services/Log.h"
#include "framework/GameManager.h"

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
        auto card = std::make_shared<AnimalCardData>();
        card->animalType = settings->type;
        card->level = 0;
        persistentData.animalCardDatasList.push_back(std::move(card));
    }
}

void PersistentDataManager::Load() {
    std::error_code ec;
    if (persistentDataPath.empty() || !std::filesystem::exists(persistentDataPath, ec)) {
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
            AddMissingKinds();
            return;
        }
        problem = decoded.error;
    }
    engine::Log::Warning(persistentDataPath + ": " + problem + "; starting from the defaults and keeping the file as " +
                         kFileName + kUnreadableSuffix);
    engine::SetFileAside(persistentDataPath, kUnreadableSuffix);
    BuildDefaults();
}

bool PersistentDataManager::Save() {
    if (persistentDataPath.empty()) return false;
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
