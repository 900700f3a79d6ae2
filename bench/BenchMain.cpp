// main() of the benchmarks. A benchmark whose family name ends in "_baseline" is the baseline
// of the benchmark with the same name without that suffix (and the same arguments); after the
// usual table, each benchmark with a baseline is printed with the ratio of their times.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::string name = run.benchmark_name();
            const double t = run.GetAdjustedRealTime();
            const std::string suffix = "_baseline";
            const auto slash = name.find('/');
            std::string family = name.substr(0, slash);
            const std::string rest = slash == std::string::npos ? "" : name.substr(slash);
            if (family.size() > suffix.size() &&
                family.compare(family.size() - suffix.size(), suffix.size(), suffix) == 0) {
                m_baselines[family.substr(0, family.size() - suffix.size()) + rest] = t;
            } else {
                m_subjects[name] = t;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto& [name, t] : m_subjects) {
            auto b = m_baselines.find(name);
            if (b == m_baselines.end() || b->second <= 0)
                continue;
            if (!header) {
                std::printf("\n%-60s %14s %14s %8s\n", "benchmark", "time", "baseline", "ratio");
                header = true;
            }
            std::printf("%-60s %14.1f %14.1f %8.2f\n", name.c_str(), t, b->second, t / b->second);
        }
    }

private:
    std::map<std::string, double> m_subjects;
    std::map<std::string, double> m_baselines;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
