// Network reachability as the platform reports it. It tells only whether a network is there, not whether a
// service answers; online features check it before they try anything.
#pragma once

namespace gr {

class NetworkReachability {
  public:
    virtual ~NetworkReachability() = default;
    virtual bool isReachable() const = 0;
};

// The desktop program's view: reachable unless something (a failed connection, the user) said otherwise.
class AssumedNetwork final : public NetworkReachability {
  public:
    bool isReachable() const override { return reachable_; }
    void setReachable(bool reachable) { reachable_ = reachable; }

  private:
    bool reachable_ = true;
};

// A network a test switches on and off, counting how often it was asked.
class ScriptedNetwork final : public NetworkReachability {
  public:
    explicit ScriptedNetwork(bool reachable = true) : reachable_(reachable) {}
    bool isReachable() const override;
    void setReachable(bool reachable) { reachable_ = reachable; }
    int queries() const { return queries_; }

  private:
    bool reachable_;
    mutable int queries_ = 0;
};

}  // namespace gr
