/*
 * Reads the balance afresh from the preferences at each update, so a caller must store the new
 * amount before calling UpdateCurrencyText. Setup takes the same path with the punch suppressed.
 * SetCurrencyText can also show an amount that is not stored, until the next update replaces it.
 */
#include "ui/CurrencyCounter.h"

#include "engine/core/Engine.h"
#include "engine/services/PreferenceStore.h"
#include "framework/CurrencyManager.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "framework/Utils.h"
#include "ui/CurrencyIcon.h"

namespace {
// The counter's icon shows the hundreds.
constexpr int kCounterIconDigitPosition = 2;
}  // namespace

void CurrencyCounter::DescribeFields(engine::FieldBinder<CurrencyCounter>& b) {
    b("currencyIcon", &CurrencyCounter::currencyIcon)("currencyText", &CurrencyCounter::currencyText);
    b("animator", &CurrencyCounter::animator)("canvasGroup", &CurrencyCounter::canvasGroup);
}

void CurrencyCounter::Setup() {
    // A missing manager, settings object or digit just leaves the icon as it is; the label is
    // still filled.
    const CurrencyManager* manager = GameManager::instance ? GameManager::instance->currencyManager.get() : nullptr;
    const CurrencySettings* settings = manager ? manager->currencySettings.get() : nullptr;
    const CurrencySettings::CurrencyDigit* digit =
        settings ? settings->GetCurrencyDigit(kCounterIconDigitPosition) : nullptr;
    if (currencyIcon && digit) currencyIcon->Setup(*digit);
    UpdateCurrencyText(true);
}

void CurrencyCounter::UpdateCurrencyText(bool isBeingSetup) {
    SetCurrencyText(engine::BigInteger(gameObject().engine().prefs().GetInt(PrefKeys::kMeat, 0)), isBeingSetup);
}

void CurrencyCounter::SetCurrencyText(const engine::BigInteger& currencyAmount, bool isBeingSetup) {
    if (currencyText) currencyText->text = Utils::ToStringWithLetter(currencyAmount);
    if (!isBeingSetup && animator) Utils::PlayAnimationFromStart(*animator, Utils::defaultUIElementAnimationPunch);
}

void CurrencyCounter::Toggle(bool on) {
    // Recorded even when there is no group to fade.
    shown = on;
    if (!canvasGroup) return;
    // A fade on an inactive object would not be seen, so activation comes first.
    if (on) canvasGroup->gameObject().SetActive(true);
    Utils::Fade(*canvasGroup, on, toggleFadeTime);
}
