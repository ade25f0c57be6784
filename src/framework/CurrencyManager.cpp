#include "framework/CurrencyManager.h"

#include "framework/GameManager.h"

void CurrencyManager::ConnectManager() {
    if (GameManager::instance) RegisterIn(GameManager::instance->currencyManager);
}
