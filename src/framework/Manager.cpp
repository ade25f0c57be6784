#include "framework/Manager.h"

void Manager::Setup() {
    ConnectManager();
    SubscribeToEvents();
}
