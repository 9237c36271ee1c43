// The purchase manager. This build sells nothing: every operation does nothing and it never reports itself
// initialised, so the store window shows its rows without any purchase behind them.
#pragma once

#include <string_view>

namespace gr {

class IAPManager {
public:
    void Init() {}
    void Buy(std::string_view productId) { static_cast<void>(productId); }
    void RestorePurchases() {}
    void GiveItem(std::string_view productId) { static_cast<void>(productId); }
    void DialogOkaySuccess() {}
    bool IsInitialized() const { return false; }
};

}  // namespace gr
