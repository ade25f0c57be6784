#pragma once
// The meat counter's manager; the game manager keeps it registered like the others.

#include "framework/Manager.h"

class CurrencyManager : public Manager {
public:
    static void DescribeFields(engine::FieldBinder<CurrencyManager>& b) { b.Base<Manager>(); }

protected:
    void ConnectManager() override;
};
