#include "framework/CurrencyManager.h"

#include "framework/GameManager.h"

void CurrencyManager::ConnectManager() {
    if (GameManager::instance) RegisterIn(GameManager::instance->currencyManager);
}

void CurrencyManager::DescribeFields(engine::FieldBinder<CurrencyManager>& b) { b.Base<Manager>(); }

engine::Routine CurrencyManager::SpawnCurrencyObjectsGroupCircle(std::vector<engine::Ref<CurrencyObject>>&, int,
                                                                 engine::Vector3, float, float) {
    co_return;
}
std::vector<engine::Ref<CurrencyObject>> CurrencyManager::CreateCurrencyObjectsList(const engine::BigInteger&,
                                                                                    engine::Vector3) {
    return {};
}
void CurrencyManager::CreateCurrencyObject(std::vector<engine::Ref<CurrencyObject>>&,
                                           const CurrencySettings::CurrencyDigit&, engine::Vector3) {}
engine::RoutineHandle CurrencyManager::SpawnCurrencyIcons(std::vector<engine::Ref<CurrencyIcon>>&,
                                                          const engine::BigInteger&, engine::Transform&,
                                                          engine::Transform&, float, const engine::TemplateRef&,
                                                          float, int) {
    return {};
}
engine::Routine CurrencyManager::MoveCurrencyIconsToPosition(std::vector<engine::Ref<CurrencyIcon>>&, engine::Vector3,
                                                             float, bool) {
    co_return;
}
