#pragma once
// Turns an amount of meat into world meat pieces dropped in a ring, or into interface meat icons that fly
// across the screen, one piece or icon per decimal unit (123 = three of 1, two of 10, one of 100).
//
// Callers keep the lists they pass in: the routines fill them in their first step (inside the start call) and
// do not touch them afterwards, so a list may go away while a routine still runs. Every tween moves or scales a
// piece's or icon's own transform and so ends with that object.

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
    // Piece ring: each piece grows to full size and moves onto the ring in this time.
    static constexpr float spawnCurrencyObjectTweenTime = 0.4f;
    // The ring lies this high above the spawn position.
    static constexpr float spawnCircleHeight = 1.f;
    // Animation speed of a waving icon.
    static constexpr float currencyIconWaveSpeed = 0.5f;

    engine::Asset<CurrencySettings> currencySettings;
    engine::TemplateRef currencyIconPrefabDefault;
    AudioManager::SoundTemplate spawnCurrencyIconsSoundTemplate;

    static void DescribeFields(engine::FieldBinder<CurrencyManager>& b);

    // Drops the pieces of `currencyAmount` in a ring around the spawn position and appends each to the list.
    // The pieces are made, and the list filled, in this call; the caller runs the returned routine on its own
    // object. After each piece it waits spawnCurrencyTotalTime / currencyAmount
    // seconds of game time (also after the last); a zero or negative amount makes no piece and ends at once
    // after the spawn sound.
    engine::Routine SpawnCurrencyObjectsGroupCircle(std::vector<engine::Ref<CurrencyObject>>& referenceCurrencyObjectsList,
                                                    int currencyAmount, engine::Vector3 currencySpawnPosition,
                                                    float spawnCircleRadius, float spawnCurrencyTotalTime);
    engine::Routine ScatterCurrencyObjects(std::vector<engine::Ref<CurrencyObject>> pieces, int currencyAmount,
                                           float spawnCircleRadius, float spawnCurrencyTotalTime);
    std::vector<engine::Ref<CurrencyObject>> CreateCurrencyObjectsList(const engine::BigInteger& currencyAmount,
                                                                       engine::Vector3 createPosition);
    // A copy of the denomination's piece template at the position (with the template's own rotation). Nothing
    // is added, and a warning logged, when the template is empty or has no CurrencyObject.
    void CreateCurrencyObject(std::vector<engine::Ref<CurrencyObject>>& list,
                              const CurrencySettings::CurrencyDigit& currencyDigit, engine::Vector3 createPosition);

    // Icons of the amount pop in at `spawnPoint`, spread around `destinationPoint` and wave. Runs on the game
    // manager's routine host; the returned handle ends when it does. An empty `currencyIconPrefab` means
    // currencyIconPrefabDefault.
    engine::RoutineHandle SpawnCurrencyIcons(std::vector<engine::Ref<CurrencyIcon>>& referenceEmptyCurrencyIconsList,
                                             const engine::BigInteger& currencyAmount, engine::Transform& spawnPoint,
                                             engine::Transform& destinationPoint, float spawnCircleRadius,
                                             const engine::TemplateRef& currencyIconPrefab, float spawnMoveTime,
                                             int fakeCurrencyIconsGroupsAmount);
    // 1 + max(0, fakeCurrencyIconsGroupsAmount) groups of the whole amount, then the icon sound once.
    void CreateCurrencyIcons(std::vector<engine::Ref<CurrencyIcon>>& list, const engine::BigInteger& currencyAmount,
                             engine::Transform& createPoint, const engine::TemplateRef& currencyIconPrefab,
                             int fakeCurrencyIconsGroupsAmount);
    void CreateCurrencyIconsGroup(std::vector<engine::Ref<CurrencyIcon>>& list,
                                  const engine::BigInteger& currencyAmount, engine::Transform& createPoint,
                                  const engine::TemplateRef& currencyIconPrefab);
    // A copy of the template under `createPoint` at local (0, 0), showing the denomination, popping in.
    void CreateCurrencyIcon(std::vector<engine::Ref<CurrencyIcon>>& list,
                            const CurrencySettings::CurrencyDigit& currencyDigit, engine::Transform& createPoint,
                            const engine::TemplateRef& currencyIconPrefab);
    // Each icon moves (sine-in) to the centre's x and y plus a uniform random point within `radius`, keeping z.
    static void MoveCurrencyIconsToRandomPositionsInCircle(const std::vector<engine::Ref<CurrencyIcon>>& list,
                                                           const engine::Transform& circleCenterPoint, float radius,
                                                           float spawnMoveTime);
    static void MoveCurrencyIconToRandomPositionInCircle(CurrencyIcon& icon, const engine::Transform& circleCenterPoint,
                                                         float radius, float spawnMoveTime);
    // The icon's animation runs at half speed and "WaveZ" plays from its start.
    static void MakeCurrencyIconsWave(const std::vector<engine::Ref<CurrencyIcon>>& list);
    static void MakeCurrencyIconWave(CurrencyIcon& icon);

    // Every icon flies to `position` (and shrinks to nothing when asked); waits `moveTime`. The icons stay.
    engine::Routine MoveCurrencyIconsToPosition(std::vector<engine::Ref<CurrencyIcon>> currencyIconsList,
                                                engine::Vector3 position, float moveTime, bool scaleDown);
    // Switches the icon's animator off and moves it (sine-out) to `position`, scaling it to zero when asked.
    static void MoveCurrencyIconToPosition(CurrencyIcon& icon, engine::Vector3 position, float moveTime,
                                           bool scaleDown);

protected:
    void ConnectManager() override;

private:
    static engine::Routine WaveCurrencyIconsAfter(std::vector<engine::Ref<CurrencyIcon>> icons, float seconds);
};
