// Throughput of the hand evaluations on one core, one line per figure: name, value, unit. Inputs are
// seeded and prepared before the timed loops; every figure is evaluations per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "cards/arrange.h"
#include "cards/scoring.h"

namespace gr::bench {
// The memory figures (memory_bench.cpp), printed before any other figure's inputs exist.
void printMemoryFigures();
namespace {

// Enough prepared inputs that the loop does not replay a handful of hands from the branch predictor.
constexpr int kInputs = 1 << 12;
constexpr size_t kInputMask = kInputs - 1;

// Prints "name value unit" for each run: the evaluation rate, rounded.
class LineReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                std::printf("%s error %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                continue;
            }
            // Figures that are shares (the computer levels' win rates) say so with a "fraction" counter.
            if (auto share = run.counters.find("fraction"); share != run.counters.end()) {
                std::printf("%s %.4f fraction\n", run.run_name.function_name.c_str(), share->second.value);
                continue;
            }
            auto rate = run.counters.find("items_per_second");
            double value = rate == run.counters.end() ? 0.0 : rate->second.value;
            // With --benchmark_repetitions the coefficient of variation is a fraction, not a rate.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_unit == benchmark::kPercentage) {
                std::printf("%s %.4f fraction\n", run.benchmark_name().c_str(), value);
            } else if (rate != run.counters.end()) {
                std::printf("%s %.0f per_second\n", run.benchmark_name().c_str(), value);
                // What the run measured besides its rate (turns a round, frames a match...).
                for (const auto& [name, counter] : run.counters)
                    if (name != "items_per_second")
                        std::printf("%s.%s %.3f count\n", run.benchmark_name().c_str(), name.c_str(),
                                    counter.value);
            }
            // Figures a run reports as counters of their own (rates, latencies in ms), one line each.
            for (const auto& [name, counter] : run.counters) {
                if (name == "items_per_second") continue;
                const bool ms = name.size() > 3 && name.compare(name.size() - 3, 3, "_ms") == 0;
                const bool perSecond = name.find("per_second") != std::string::npos;
                if (!ms && !perSecond && name != "failed_requests") continue;
                std::printf("%s_%s %.*f %s\n", run.run_name.function_name.c_str(), name.c_str(), ms ? 2 : 0, counter.value,
                            ms ? "ms" : perSecond ? "per_second" : "count");
            }
        }
        std::fflush(stdout);
    }
};

struct Inputs {
    Pack pack;
    std::vector<CardMask> random10 = randomHands(10, kInputs, 10);
    std::vector<CardMask> random11 = randomHands(11, kInputs, 11);
    std::vector<CardMask> dense11 = denseHands(12, kInputs, 11);
    std::vector<CardMask> dense10 = denseHands(13, kInputs, 10);
    std::vector<Player> seats10 = displayedSeats(pack, 14, kInputs, 10);
    std::vector<Player> seats11 = displayedSeats(pack, 15, kInputs, 11);
    std::vector<FinishedHand> finished = finishedHands(pack, 16, kInputs);
};

void arrangeRate(benchmark::State& state, const std::vector<CardMask>& hands) {
    size_t i = 0;
    for (auto _ : state) {
        std::optional<Arrangement> a = arrangeHand(hands[i++ & kInputMask]);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}

void seatRate(benchmark::State& state, std::vector<Player>& seats,
              const std::function<int(Player&)>& evaluate) {
    size_t i = 0;
    for (auto _ : state) {
        int result = evaluate(seats[i++ & kInputMask]);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

void registerAll(Inputs& in) {
    benchmark::RegisterBenchmark("arrange_random10",
                                 [&](benchmark::State& s) { arrangeRate(s, in.random10); });
    benchmark::RegisterBenchmark("arrange_random11",
                                 [&](benchmark::State& s) { arrangeRate(s, in.random11); });
    benchmark::RegisterBenchmark("arrange_dense10", [&](benchmark::State& s) { arrangeRate(s, in.dense10); });
    benchmark::RegisterBenchmark("arrange_dense11", [&](benchmark::State& s) { arrangeRate(s, in.dense11); });

    benchmark::RegisterBenchmark("groupCards_random11", [&](benchmark::State& s) {
        seatRate(s, in.seats11, [](Player& p) { return p.groupCards(false); });
    });
    benchmark::RegisterBenchmark("updateMelds_displayed10", [&](benchmark::State& s) {
        seatRate(s, in.seats10, [](Player& p) { return p.updateMelds(true); });
    });
    benchmark::RegisterBenchmark("updateMelds_displayed11", [&](benchmark::State& s) {
        seatRate(s, in.seats11, [](Player& p) { return p.updateMelds(true); });
    });
    benchmark::RegisterBenchmark("getCardToDiscard_random11", [&](benchmark::State& s) {
        seatRate(s, in.seats11, [](Player& p) { return p.getCardToDiscard() ? 1 : 0; });
    });
    // Each round restores the two seats from the prepared hand (layoffs move cards between them), so the
    // figure includes copying two seats.
    benchmark::RegisterBenchmark("layoffs_and_scoring_finished", [&](benchmark::State& s) {
        size_t i = 0;
        for (auto _ : s) {
            const FinishedHand& hand = in.finished[i++ & kInputMask];
            Player knocker = hand.knocker;
            Player defender = hand.defender;
            Player* seats[] = {&knocker, &defender};
            std::optional<LayOffs> layoffs = makeLayOffs(seats);
            calculatePoints(seats);
            benchmark::DoNotOptimize(layoffs);
            benchmark::DoNotOptimize(knocker.mRoundPoint + defender.mRoundPoint);
        }
        s.SetItemsProcessed(s.iterations());
    });
}

}  // namespace
}  // namespace gr::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Skipped when a filter picks other figures.
    const std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all" || filter == "." || filter.find("memory") != std::string::npos)
        gr::bench::printMemoryFigures();
    gr::bench::Inputs inputs;
    gr::bench::registerAll(inputs);
    gr::bench::LineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
