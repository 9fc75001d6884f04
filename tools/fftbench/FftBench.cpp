// Prints, in one run: our 2-D forward + inverse transform of a four-channel
// N x N image, VkFFT doing the same work on the same Vulkan device (four
// batched complex sequences, single precision), FFTW on the CPU with one
// thread and with all cores, the memory floor, the ratio ours / VkFFT, and
// one convolution at 1920 x 1080. Device figures come from GPU timestamps
// around the transforms only; each is the median of several runs after a
// warm-up.
//
// The memory floor is the time the least traffic of the work takes at this
// machine's copy bandwidth: each direction reads its input once and writes
// its output once (four real channels of 4 bytes one side, four complex
// channels of 8 bytes the other), 96 bytes a pixel for forward + inverse.
// The bandwidth is that of memcpy on all cores over buffers far larger than
// the caches, counting the bytes read and the bytes written.
//
// usage: fftbench [runs] [sizes...]     (default: 5 runs; 512 1024 2048 4096)

#include "benchfigures/BenchFigures.h"
#include "VkFftPeer.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/PreferredFormat.h"

#include <fftw3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchfigures::median;

// The queue and the pool are chosen by the same test, so command buffers from operationPool are
// submitted to the queue their pool belongs with.
VkQueue operationQueue()
{
    return useGraphicsQueueForCompute() ? getGraphicsQueue() : getComputeQueue();
}

VkCommandPool operationPool()
{
    return useGraphicsQueueForCompute() ? getGraphicsCommandPool() : getComputeCommandPool();
}

// Nanoseconds per timestamp tick, as the device reports it; used to turn tick differences into
// time.
float timestampPeriod()
{
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    return properties.limits.timestampPeriod;
}

// Two timestamps submitted on the operations' queue around whatever the
// engine submits in between.
class TimestampPair {
public:
    TimestampPair()
    {
        VkQueryPoolCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
        info.queryType = VK_QUERY_TYPE_TIMESTAMP;
        info.queryCount = 2;
        vkCreateQueryPool(getDevice(), &info, nullptr, &queries);
    }
    ~TimestampPair() { vkDestroyQueryPool(getDevice(), queries, nullptr); }

    // Milliseconds the device spent on the work `submitWork` submits.
    double time(const std::function<void()>& submitWork)
    {
        // The first buffer resets both queries before writing stamp 0, so values from the previous
        // call never mix into this one.
        VkCommandBuffer first = stamp(0, true);
        submitWork();
        VkCommandBuffer second = stamp(1, false);
        CommandBufferVK::cleanup();
        uint64_t stamps[2] = {0, 0};
        // The wait bit blocks until both stamps are available; the two command buffers are freed
        // only after that.
        vkGetQueryPoolResults(getDevice(), queries, 0, 2, sizeof(stamps), stamps, sizeof(uint64_t),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
        VkCommandBuffer buffers[2] = {first, second};
        vkFreeCommandBuffers(getDevice(), operationPool(), 2, buffers);
        // Example: a difference of 3,000,000 ticks at a period of 1.0 ns gives 3.0 ms.
        return double(stamps[1] - stamps[0]) * timestampPeriod() * 1e-6;
    }

private:
    // Each stamp is its own one-time submission with no fence; time learns that it finished
    // through the query wait.
    VkCommandBuffer stamp(uint32_t query, bool reset)
    {
        VkCommandBufferAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = operationPool();
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        VkCommandBuffer commands = VK_NULL_HANDLE;
        vkAllocateCommandBuffers(getDevice(), &allocate, &commands);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(commands, &begin);
        if (reset)
            vkCmdResetQueryPool(commands, queries, 0, 2);
        vkCmdWriteTimestamp(commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, queries, query);
        vkEndCommandBuffer(commands);
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        vkQueueSubmit(operationQueue(), 1, &submit, VK_NULL_HANDLE);
        return commands;
    }

    VkQueryPool queries = VK_NULL_HANDLE;
};

// Fixed seeds make every run of the benchmark work on the same data.
std::vector<float> randomValues(size_t count, unsigned seed)
{
    std::vector<float> values(count);
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    for (float& value : values)
        value = distribution(generator);
    return values;
}

std::vector<double> timeOurs(int size, int runs)
{
    const uint32_t n = static_cast<uint32_t>(size);
    const VkFormat format = VK_FORMAT_R32G32B32A32_SFLOAT;
    // Four RGBA32F textures: the input, the real and imaginary parts between the two directions,
    // and the inverse's output.
    auto source = makeTexture(n, n, false, format);
    auto real = makeTexture(n, n, false, format);
    auto imaginary = makeTexture(n, n, false, format);
    auto output = makeTexture(n, n, false, format);
    std::vector<float> pixels = randomValues(size_t(n) * n * 4, 3);
    source->setData32Bit(pixels.data(), pixels.size(), false);
    pixels = {};

    auto transform = [&] {
        fftForward(source, real, imaginary, 4);
        fftInverse(real, imaginary, output, 4);
    };
    TimestampPair timer;
    // The warm-up result is discarded; only the following runs are kept, one time each.
    timer.time(transform); // compiles the pipelines, warms the caches
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(timer.time(transform));
    return times;
}

std::vector<double> timeFftw(int size, int runs, int threads)
{
    // The thread count must be set before planning, because each plan takes it when it is made.
    fftwf_plan_with_nthreads(threads);
    const int batches = 4;
    const int dims[2] = {size, size};
    // Four batches of size × size complex values lie one after another (stride 1, distance size ×
    // size) and are transformed in place.
    const size_t count = size_t(size) * size * batches;
    fftwf_complex* data = fftwf_alloc_complex(count);
    // Caps the time each FFTW_MEASURE plan may spend on trial transforms.
    fftwf_set_timelimit(10.0);
    fftwf_plan forward = fftwf_plan_many_dft(2, dims, batches, data, nullptr, 1, size * size, data, nullptr, 1,
                                             size * size, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_many_dft(2, dims, batches, data, nullptr, 1, size * size, data, nullptr, 1,
                                             size * size, FFTW_BACKWARD, FFTW_MEASURE);
    // FFTW_MEASURE overwrites the array while planning, so the input is written only after both
    // plans exist.
    std::vector<float> values = randomValues(count, 5);
    for (size_t i = 0; i < count; ++i) {
        data[i][0] = values[i];
        data[i][1] = 0.0f;
    }
    std::vector<double> times;
    // runs + 1 passes, the first untimed: with runs = 5 there are six executions and five times.
    for (int run = 0; run <= runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        fftwf_execute(forward);
        fftwf_execute(inverse);
        auto end = std::chrono::steady_clock::now();
        if (run > 0)
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(data);
    return times;
}

// Bytes read plus bytes written per second by memcpy on every core, the
// best of a few rounds over 256 MiB.
double copyBandwidth()
{
    // 256 MiB each way. The vectors' constructors write both buffers, so their pages are in place
    // before the first timed round.
    const size_t bytes = size_t(256) << 20;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<char> from(bytes, 1), to(bytes, 0);
    double best = 0.0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        // Bytes past slice × threads are neither copied nor counted: 268,435,456 over 12 threads
        // gives slices of 22,369,621, leaving 4 bytes out.
        const size_t slice = bytes / threads;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&, t] { std::memcpy(to.data() + t * slice, from.data() + t * slice, slice); });
        for (std::thread& worker : workers)
            worker.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The factor 2 counts bytes read and bytes written. Thread start and join are inside the
        // timed span. Example: 256 MiB in 20 ms gives 2 × 268,435,456 / 0.02, about 26.8 GB/s. The
        // best of the five rounds is kept.
        best = std::max(best, 2.0 * double(slice * threads) / seconds);
    }
    return best;
}

double memoryFloorMs(int size, double bandwidth)
{
    // Two directions of 4 channels × 4 bytes in and 4 channels × 8 bytes out: 2 × (16 + 32) = 96
    // bytes a pixel.
    const double bytesPerPixel = 2.0 * (4 * 4 + 4 * 8);
    // Example: N = 1024 at 20 GB/s gives 96 × 1,048,576 = 100,663,296 bytes, about 5.0 ms.
    return bytesPerPixel * double(size) * double(size) / bandwidth * 1e3;
}

std::vector<double> timeConvolution(int runs)
{
    // The base and output are 1920 × 1080 and the kernel is 256 × 256, all in the preferred format
    // and filled from their own seeds.
    const VkFormat format = preferredFormat();
    auto base = makeTexture(1920, 1080, false, format);
    auto kernel = makeTexture(256, 256, false, format);
    auto output = makeTexture(1920, 1080, false, format);
    for (const auto& texture : {base, kernel, output})
        texture->fixTexture();
    std::vector<float> pixels = randomValues(size_t(1920) * 1080 * 4, 7);
    base->setData32Bit(pixels.data(), pixels.size(), false);
    pixels = randomValues(size_t(256) * 256 * 4, 11);
    kernel->setData32Bit(pixels.data(), pixels.size(), false);

    auto convolution = [&] { convolve(base, kernel, output, 3, 0.5f, 0.5f, 0, 1); };
    TimestampPair timer;
    // One untimed call before the timed runs, as in timeOurs.
    timer.time(convolution);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(timer.time(convolution));
    return times;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    // The first three fields are the 1, 5 and 15 minute load averages. If the file can't be read,
    // the result is just the two spaces.
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace

int runFftBench(int argc, char** argv)
{
    // A run count below 1 becomes 1. The later arguments are sizes, and the four defaults are used
    // when none are given.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {512, 1024, 2048, 4096};

    setMessageBoxSink([](const std::string& text, const std::string& caption, int) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    // On failure the program returns 1 before printing any figure.
    if (!bringUpEngine(GLIMMERDROME_BENCH_ROOT)) {
        std::fprintf(stderr, "fftbench: engine set-up failed (run it under xvfb-run)\n");
        return 1;
    }
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    std::printf("device: %s\n", properties.deviceName);
    std::printf("cores: %u (online %ld), load average at start: %s\n", std::thread::hardware_concurrency(),
                sysconf(_SC_NPROCESSORS_ONLN), loadAverage().c_str());
    // Clamped to at least 1 because hardware_concurrency may report 0.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // FFTW's thread support must be set up before timeFftw calls fftwf_plan_with_nthreads.
    fftwf_init_threads();
    const double bandwidth = copyBandwidth();
    std::printf("copy bandwidth (memcpy on %d threads, read + written): %.1f GB/s\n", cores, bandwidth * 1e-9);
    std::printf("runs per figure: %d (median after a warm-up); milliseconds for forward + inverse 2-D, 4 channels\n\n",
                runs);
    std::printf("%6s %10s %10s %12s %14s %12s %14s %12s\n", "N", "ours", "VkFFT", "FFTW 1 thr", "FFTW threads",
                "mem floor", "ours / VkFFT", "ours / floor");

    // VkFFT gets the same queue, pool and tick period that TimestampPair uses, so both device
    // figures come from one queue.
    VkFftDevice peerDevice{getPhysicalDevice(), getDevice(), operationQueue(), operationPool(), timestampPeriod()};
    for (int size : sizes) {
        double ours = median(timeOurs(size, runs));
        CommandBufferVK::cleanup();
        VkFftTimes peer = timeVkFft(peerDevice, size, 4, runs);
        // When VkFFT fails, its column and the ratio print "-" and its error goes at the end of
        // the row.
        double vkfft = peer.ok ? median(peer.runs) : 0.0;
        double cpu = median(timeFftw(size, runs, 1));
        double cpuThreads = median(timeFftw(size, runs, cores));
        double floor = memoryFloorMs(size, bandwidth);
        if (peer.ok)
            std::printf("%6d %10.1f %10.1f %12.1f %14.1f %12.1f %14.2f %12.1f\n", size, ours, vkfft, cpu, cpuThreads,
                        floor, ours / vkfft, ours / floor);
        else
            std::printf("%6d %10.1f %10s %12.1f %14.1f %12.1f %14s %12.1f   (VkFFT: %s)\n", size, ours, "-", cpu,
                        cpuThreads, floor, "-", ours / floor, peer.error.c_str());
        // Flushed after each row so that results appear as each size finishes.
        std::fflush(stdout);
    }

    double convolution = median(timeConvolution(runs));
    std::printf("\nconvolve, 1920 x 1080 base, 256 x 256 kernel, 3 channels (working size %d): %.1f ms\n",
                convolutionSize(1920, 1080, 1), convolution);
    std::printf("FFTW threads: %d\nload average at end: %s\n", cores, loadAverage().c_str());
    fftwf_cleanup_threads();
    // The device is idle before main hands the exit code to endEngine.
    vkDeviceWaitIdle(getDevice());
    return 0;
}

int main(int argc, char** argv) { return endEngine(runFftBench(argc, argv)); }
