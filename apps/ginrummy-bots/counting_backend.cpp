/*
 * Wraps the answer callback of a coin change, so the change counts as in flight until answered and
 * is then filed under its request id as acknowledged or failed.
 */
#include "apps/ginrummy-bots/counting_backend.h"

namespace gr::bots {

BackendCallback<int> CountingBackend::track(int delta, const std::string& requestId, BackendCallback<int> done) {
    ++inFlight_;
    // Answers come on the client's scheduler, the same thread that reads the counts.
    return [this, delta, requestId, done = std::move(done)](BackendResult<int> r) {
        --inFlight_;
        if (r) {
            acked_.push_back({requestId, delta, *r.value});
            // A retry that succeeds clears the earlier failure.
            unanswered_.erase(requestId);
        } else {
            ++failed_;
            // Each new failure restarts the give-up time.
            unanswered_[requestId] = now_;
        }
        if (done) done(std::move(r));
    };
}

int CountingBackend::abandonedChanges(double nowSeconds, double giveUpSeconds) const {
    int n = 0;
    for (const auto& [id, at] : unanswered_)
        if (nowSeconds - at > giveUpSeconds) ++n;
    return n;
}

bool CountingBackend::settled(double nowSeconds, double giveUpSeconds) const {
    // True when every failed change is old enough to count as abandoned.
    return inFlight_ == 0 && abandonedChanges(nowSeconds, giveUpSeconds) == static_cast<int>(unanswered_.size());
}

}  // namespace gr::bots
