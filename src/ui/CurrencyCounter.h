#pragma once
// The heads-up meat counter: shows the stored balance (preference "meat"), punches on every change, and fades
// in and out.

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/scene/Binding.h"
#include "engine/services/BigInteger.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

class CurrencyIcon;

class CurrencyCounter : public engine::Component {
public:
    static constexpr float toggleFadeTime = 0.25f;

    engine::Ref<CurrencyIcon> currencyIcon;
    engine::Ref<engine::Text> currencyText;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::CanvasGroup> canvasGroup;

    static void DescribeFields(engine::FieldBinder<CurrencyCounter>& b);

    // The icon takes the hundreds' sprite (of the registered currency manager's settings); the label shows the
    // stored balance without a punch.
    void Setup();
    // Shows the stored balance (preference "meat", 0 when absent); punches unless `isBeingSetup`.
    void UpdateCurrencyText(bool isBeingSetup);
    // The amount in the short number format (plain up to four digits, else cut with a suffix letter).
    void SetCurrencyText(const engine::BigInteger& currencyAmount, bool isBeingSetup);
    // Fades the counter in (activating it) or out (it stays active at alpha 0) over toggleFadeTime
    // (the newest fade writes last, so a quick toggle back wins).
    void Toggle(bool on);

    // The last state asked for by Toggle.
    bool shown = false;
};
