// The lock-free ring of the position displays against boost::lockfree::spsc_queue moving records
// of the same size: one thread writing a batch and reading it back, and a producer thread feeding
// a consumer thread.
#include "statemap/translators/LockFreeRingBuffer.h"

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>

#include <array>
#include <cstdint>
#include <thread>

namespace {

constexpr uint32_t kCapacity = LockFreeRingBuffer::DefaultCapacity;
constexpr int kTransferRecords = 20000;

template <uint32_t N>
struct Record
{
    std::array<uint8_t, N> bytes;
};

template <uint32_t N>
using Queue = boost::lockfree::spsc_queue<Record<N>, boost::lockfree::capacity<kCapacity / N>>;

// One thread: fill most of the ring, then drain it.
template <uint32_t N>
void BM_RingWriteRead(benchmark::State& state)
{
    const State ringState = LockFreeRingBuffer::makeState(kCapacity);
    LockFreeRingBuffer* ring = LockFreeRingBuffer::fromState(ringState);
    Record<N> in{};
    Record<N> out{};
    const int batch = int(kCapacity / N) - 1;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            in.bytes[0] = uint8_t(i);
            ring->write(in.bytes.data(), N);
        }
        for (int i = 0; i < batch; ++i)
            ring->read(out.bytes.data(), N);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

template <uint32_t N>
void BM_RingWriteRead_baseline(benchmark::State& state)
{
    auto queue = std::make_unique<Queue<N>>();
    Record<N> in{};
    Record<N> out{};
    const int batch = int(kCapacity / N) - 1;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            in.bytes[0] = uint8_t(i);
            queue->push(in);
        }
        for (int i = 0; i < batch; ++i)
            queue->pop(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// Two threads: a producer thread writes kTransferRecords records, this thread reads them.
template <uint32_t N>
void BM_RingTransfer(benchmark::State& state)
{
    const State ringState = LockFreeRingBuffer::makeState(kCapacity);
    LockFreeRingBuffer* ring = LockFreeRingBuffer::fromState(ringState);
    for (auto _ : state) {
        std::thread producer([ring] {
            Record<N> in{};
            for (int i = 0; i < kTransferRecords; ++i) {
                in.bytes[0] = uint8_t(i);
                while (!ring->write(in.bytes.data(), N)) {
                }
            }
        });
        Record<N> out{};
        for (int i = 0; i < kTransferRecords;) {
            if (ring->read(out.bytes.data(), N))
                ++i;
        }
        producer.join();
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kTransferRecords);
}

template <uint32_t N>
void BM_RingTransfer_baseline(benchmark::State& state)
{
    auto queue = std::make_unique<Queue<N>>();
    Queue<N>* q = queue.get();
    for (auto _ : state) {
        std::thread producer([q] {
            Record<N> in{};
            for (int i = 0; i < kTransferRecords; ++i) {
                in.bytes[0] = uint8_t(i);
                while (!q->push(in)) {
                }
            }
        });
        Record<N> out{};
        for (int i = 0; i < kTransferRecords;) {
            if (q->pop(out))
                ++i;
        }
        producer.join();
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kTransferRecords);
}

} // namespace

BENCHMARK_TEMPLATE(BM_RingWriteRead, 72)->Name("BM_RingWriteRead/72");
BENCHMARK_TEMPLATE(BM_RingWriteRead_baseline, 72)->Name("BM_RingWriteRead_baseline/72");
BENCHMARK_TEMPLATE(BM_RingWriteRead, 48)->Name("BM_RingWriteRead/48");
BENCHMARK_TEMPLATE(BM_RingWriteRead_baseline, 48)->Name("BM_RingWriteRead_baseline/48");
BENCHMARK_TEMPLATE(BM_RingTransfer, 72)->Name("BM_RingTransfer/72")->UseRealTime();
BENCHMARK_TEMPLATE(BM_RingTransfer_baseline, 72)
    ->Name("BM_RingTransfer_baseline/72")
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_RingTransfer, 48)->Name("BM_RingTransfer/48")->UseRealTime();
BENCHMARK_TEMPLATE(BM_RingTransfer_baseline, 48)
    ->Name("BM_RingTransfer_baseline/48")
    ->UseRealTime();
