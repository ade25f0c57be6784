#pragma once
// Turns an amount of meat into world meat pieces dropped in a ring, or into interface meat icons that fly
// across the screen, one piece or icon per decimal unit (123 = three of 1, two of 10, one of 100).

#include <vector>

#include "Data/CurrencySettings.h"
#include "engine/routine/Routine.h"
#include "engine/services/BigInteger.h"
#include "framework/AudioManager.h"
#include "framework/Manager.h"

class CurrencyObject;
class CurrencyIcon;

class CurrencyManager : public Manager {
public:
    engine::Asset<CurrencySettings> currencySettings;
    engine::TemplateRef currencyIconPrefabDefault;
    AudioManager::SoundTemplate spawnCurrencyIconsSoundTemplate;

    static void DescribeFields(engine::FieldBinder<CurrencyManager>& b);

    // Drops the pieces of `currencyAmount` in a ring around the spawn position and appends each to the list.
    // The caller runs it on its own object.
    engine::Routine SpawnCurrencyObjectsGroupCircle(std::vector<engine::Ref<CurrencyObject>>& referenceCurrencyObjectsList,
                                                    int currencyAmount, engine::Vector3 currencySpawnPosition,
                                                    float spawnCircleRadius, float spawnCurrencyTotalTime);
    std::vector<engine::Ref<CurrencyObject>> CreateCurrencyObjectsList(const engine::BigInteger& currencyAmount,
                                                                       engine::Vector3 createPosition);
    void CreateCurrencyObject(std::vector<engine::Ref<CurrencyObject>>& list,
                              const CurrencySettings::CurrencyDigit& currencyDigit, engine::Vector3 createPosition);

    // Icons of the amount pop in at `spawnPoint`, spread around `destinationPoint` and wave. Runs on the game
    // manager's routine host; the returned handle ends when it does.
    engine::RoutineHandle SpawnCurrencyIcons(std::vector<engine::Ref<CurrencyIcon>>& referenceEmptyCurrencyIconsList,
                                             const engine::BigInteger& currencyAmount, engine::Transform& spawnPoint,
                                             engine::Transform& destinationPoint, float spawnCircleRadius,
                                             const engine::TemplateRef& currencyIconPrefab, float spawnMoveTime,
                                             int fakeCurrencyIconsGroupsAmount);
    // Every icon flies to `position` (and shrinks to nothing when asked); waits `moveTime`.
    engine::Routine MoveCurrencyIconsToPosition(std::vector<engine::Ref<CurrencyIcon>>& currencyIconsList,
                                                engine::Vector3 position, float moveTime, bool scaleDown);

protected:
    void ConnectManager() override;
};
