/*
 * Steps tweens once per frame and ends them by time, by a kill or by the loss of their owner.
 * Tweens and its handles share one registry, which the handles hold weakly. Setters and callbacks
 * may start or kill tweens in the middle of a pass, so the loops that run them work from copied
 * ids, and a record leaves the map before its end callbacks run.
 */
#include "platform/tween.h"

#include <vector>

namespace gr {

namespace {
// See the same tolerance for routine waits: accumulated deltas must reach the end on the intended frame.
constexpr double kTimeEpsilon = 1e-7;

// Runs the end of a tween that has already been taken out of the registry.
void complete(detail::TweenRecord& r) {
    // The final value is set first, so onComplete already sees the target in place.
    if (r.finish) r.finish();
    if (r.onComplete) r.onComplete();
}
}  // namespace

// False as soon as a kill is marked or the owner dies, even while the record still waits in the
// map to be removed.
bool TweenHandle::active() const {
    auto registry = registry_.lock();
    if (!registry) return false;
    auto it = registry->records.find(id_);
    return it != registry->records.end() && !it->second.killed && it->second.owner.alive();
}

void TweenHandle::kill(TweenKill mode) const {
    if (auto registry = registry_.lock()) registry->kill(id_, mode);
}

void detail::TweenRegistry::kill(std::uint64_t id, TweenKill mode) {
    auto it = records.find(id);
    if (it == records.end() || it->second.killed) return;
    auto& r = it->second;
    // A dead owner rules out completion whatever the mode, since the callbacks may refer to things
    // that died with it.
    const bool completeIt = r.owner.alive() && (mode == TweenKill::Complete ||
                                                (mode == TweenKill::AsOptioned && r.options.completeOnKill));
    // Removing the record now would destroy the setter while it is executing, so the kill is only
    // noted and update() carries it out.
    if (r.running) {  // killed from its own setter: finish after it returns
        r.killed = true;
        r.completeAfterRun = completeIt;
        return;
    }
    auto node = records.extract(it);
    if (completeIt) complete(node.mapped());
}

Tweens::Tweens(const FrameInfo& frame) : registry_(std::make_shared<detail::TweenRegistry>()) {
    registry_->frame = &frame;
}

Tweens::~Tweens() {
    // Drops the tweens without running their callbacks. Each record is out of the map before it is
    // destroyed, so destructors of captured objects never meet a half-erased map.
    while (!registry_->records.empty()) {
        auto node = registry_->records.extract(registry_->records.begin());
    }
}

TweenHandle Tweens::add(const Lifetime& owner, double duration, Ease ease, std::function<void(double)> apply,
                        std::function<void()> finish, std::function<void()> onComplete,
                        TweenOptions options) {
    // Ids only grow and the map is sorted by them, which is what makes update() go in creation
    // order. They start at 1, so the 0 of a default handle matches no tween.
    const std::uint64_t id = registry_->next++;
    detail::TweenRecord r;
    r.owner = owner.watch();
    r.start = registry_->frame->now;
    r.duration = duration;
    r.ease = ease;
    r.options = options;
    r.createdFrame = registry_->frame->frame;
    r.apply = std::move(apply);
    r.finish = std::move(finish);
    r.onComplete = std::move(onComplete);
    registry_->records.emplace(id, std::move(r));
    return TweenHandle(registry_, id);
}

std::size_t Tweens::killTweens(const Lifetime& owner, TweenKill mode) {
    // Collected first because a kill may run callbacks that add or remove records, which would
    // upset a direct walk over the map.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, r] : registry_->records)
        if (!r.killed && r.owner.alive() && r.owner.key() == owner.key()) ids.push_back(id);
    for (auto id : ids) registry_->kill(id, mode);
    return ids.size();
}

bool Tweens::isTweening(const Lifetime& owner) const {
    for (const auto& [id, r] : registry_->records)
        if (!r.killed && r.owner.alive() && r.owner.key() == owner.key()) return true;
    return false;
}

std::size_t Tweens::count() const {
    std::size_t n = 0;
    for (const auto& [id, r] : registry_->records)
        if (!r.killed && r.owner.alive()) ++n;
    return n;
}

void Tweens::update() {
    auto registry = registry_;
    const FrameInfo& frame = *registry->frame;
    std::vector<std::uint64_t> ids;
    ids.reserve(registry->records.size());
    for (const auto& [id, r] : registry->records) ids.push_back(id);

    for (auto id : ids) {
        auto it = registry->records.find(id);
        // An earlier tween's callback in this same pass may have killed this one.
        if (it == registry->records.end()) continue;
        auto& r = it->second;
        if (!r.owner.alive() || r.killed) {  // killed: only left behind by a setter that threw
            registry->records.erase(it);
            continue;
        }
        if (r.createdFrame >= frame.frame) continue;  // created during this frame: starts with the next
        // Time counts from the creating frame's clock. With start 2.0, delay 0.5 and duration 0.3,
        // a frame at 2.65 has 0.15 elapsed and eases the fraction 0.5.
        const double elapsed = frame.now - r.start - r.options.delay;
        if (elapsed + kTimeEpsilon < 0.0) continue;
        // A duration of zero ends here and so never reaches the division below. The last frame
        // skips apply(), as finish sets the exact target.
        if (r.duration <= 0.0 || elapsed + kTimeEpsilon >= r.duration) {
            auto node = registry->records.extract(it);
            complete(node.mapped());
            continue;
        }
        r.running = true;
        r.apply(applyEase(r.ease, elapsed / r.duration));
        // The setter may have started tweens (the map only grew) or killed this one.
        auto again = registry->records.find(id);
        again->second.running = false;
        if (!again->second.killed && again->second.owner.alive()) continue;
        auto node = registry->records.extract(again);
        // The owner is checked again because the setter may have ended it after asking for the
        // kill.
        if (node.mapped().completeAfterRun && node.mapped().owner.alive()) complete(node.mapped());
    }
}

}  // namespace gr
