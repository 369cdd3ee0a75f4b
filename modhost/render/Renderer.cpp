#include "modhost/render/Renderer.h"

#include "platform/CycleCounter.h"

#include <algorithm>
#include <cstring>

namespace modhost {

namespace {

// One term of a sum: the output buffer it reads and its gain.
struct SumSource {
    const float* buffer;
    double       gain;
};

// Outputs added: each term times its gain, in double, added in the order written and rounded to
// float once. A term at gain 1 is its sample exactly, so a one-term sum is the output itself, and
// two at gain 1 give the float sum of the two (the double sum of two floats rounds to it).
void addUp(const std::vector<SumSource>& terms, int32_t count, float* out, size_t stride)
{
    for (int32_t i = 0; i < count; ++i) {
        double sum = static_cast<double>(terms.front().buffer[i]) * terms.front().gain;
        for (size_t t = 1; t < terms.size(); ++t)
            sum += static_cast<double>(terms[t].buffer[i]) * terms[t].gain;
        out[static_cast<size_t>(i) * stride] = static_cast<float>(sum);
    }
}

// A signal input: its buffer, the output it copies (for a connection) or the outputs it adds (for
// a sum), and the last sample the module was given.
struct SignalInput {
    const PinFeed*         feed;
    float*                 buffer;
    const float*           source;
    std::vector<SumSource> sum;
    float                  last = 0.0f;
};

struct SignalOutput {
    float* buffer;
    float  last = 0.0f;  // the last sample the module wrote
};

// What the host keeps per module beside the instance, laid out once so that a block touches only
// what can change in it.
struct NodeState {
    std::vector<SignalInput>    inputs;
    std::vector<SignalOutput>   outputs;
    std::vector<const PinFeed*> automated;    // feeds with points in time
    std::vector<size_t>         connections;  // feeds from other modules: connections in the order their
                                              // sources run, then sums
    std::vector<int32_t>        forwarded;    // per feed: the source status the module was last told
    std::vector<PinChange>      events;       // this block's
};

class Scheduler {
public:
    explicit Scheduler(BoundPatch& patch) : patch(patch), nodes(patch.modules.size())
    {
        layOut();
        for (const WrittenChannel& channel : patch.channels)
            channels.push_back(sumSources(channel.terms));
    }

    RenderResult run(const BlockSink& sink, const ProgressReport& progress)
    {
        openAll();
        RenderResult       result;
        std::vector<float> interleaved(static_cast<size_t>(patch.blockSize) * patch.channels.size());
        const uint64_t     start = platform::cycleCount();
        bool               quiet = false;
        while (now < patch.frames && !quiet) {
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(patch.blockSize, patch.frames - now));
            for (int m : patch.order)
                runModule(m, count);
            interleave(count, interleaved.data());
            now += count;
            result.frames = now;
            sink(interleaved.data(), count);
            if (progress)
                progress(now);
            quiet = patch.untilSilent && everyModuleQuiet();
        }
        result.reachedLimit = patch.untilSilent && !quiet;
        result.cycles = platform::cycleCount() - start;
        result.moduleCycles = moduleCycles;
        return result;
    }

private:
    Instance& instance(int m) { return *patch.modules[static_cast<size_t>(m)].instance; }

    std::vector<SumSource> sumSources(const std::vector<MixTerm>& terms)
    {
        std::vector<SumSource> sources;
        for (const MixTerm& term : terms)
            sources.push_back(SumSource{instance(term.source.module).buffer(term.source.pin), term.gain});
        return sources;
    }

    // The status a feed from other modules passes on: its source's, or the liveliest of a sum's.
    int32_t sourceStatus(const PinFeed& feed)
    {
        if (feed.kind == PinFeed::Kind::connection)
            return instance(feed.sourceModule).outputStatus(feed.sourcePin);
        int32_t status = host::pinStatusStatic;
        for (const MixTerm& term : feed.sum)
            status = std::max(status, instance(term.source.module).outputStatus(term.source.pin));
        return status;
    }

    void layOut()
    {
        for (size_t m = 0; m < patch.modules.size(); ++m) {
            BoundModule& module = patch.modules[m];
            NodeState&   node = nodes[m];
            Instance&    inst = *module.instance;
            for (size_t f = 0; f < module.feeds.size(); ++f) {
                const PinFeed& feed = module.feeds[f];
                if (float* buffer = inst.buffer(feed.pin)) {
                    const bool connected = feed.kind == PinFeed::Kind::connection;
                    node.inputs.push_back(SignalInput{
                        &feed, buffer, connected ? instance(feed.sourceModule).buffer(feed.sourcePin) : nullptr,
                        sumSources(feed.sum)});
                }
                if (feed.kind == PinFeed::Kind::signalAutomation || feed.kind == PinFeed::Kind::choiceAutomation)
                    node.automated.push_back(&feed);
            }
            for (int source : patch.order)
                for (size_t f = 0; f < module.feeds.size(); ++f)
                    if (module.feeds[f].kind == PinFeed::Kind::connection && module.feeds[f].sourceModule == source)
                        node.connections.push_back(f);
            for (size_t f = 0; f < module.feeds.size(); ++f)
                if (module.feeds[f].kind == PinFeed::Kind::sum)
                    node.connections.push_back(f);
            for (const PinInfo& pin : inst.pins())
                if (float* buffer = inst.buffer(pin.index); buffer && pin.direction == host::pinOutput)
                    node.outputs.push_back(SignalOutput{buffer});
        }
    }

    // Opens every instance and tells it each input's value and status, as a host does when a
    // patch is loaded: constants with status 1, connections and automations with 2.
    void openAll()
    {
        for (int m : patch.order) {
            BoundModule& module = patch.modules[static_cast<size_t>(m)];
            NodeState&   node = nodes[static_cast<size_t>(m)];
            Instance&    inst = *module.instance;
            node.forwarded.assign(module.feeds.size(), 0);
            inst.open();
            auto input = node.inputs.begin();  // in feed order
            for (size_t f = 0; f < module.feeds.size(); ++f) {
                const PinFeed& feed = module.feeds[f];
                node.forwarded[f] = feed.status;
                // Every input holds its value before it is announced. A constant's buffer is filled
                // here only: it holds the value from then on.
                if (input != node.inputs.end() && input->feed == &feed) {
                    if (feed.kind == PinFeed::Kind::constant)
                        std::fill(input->buffer, input->buffer + patch.blockSize, feed.constant);
                    else
                        fillInput(*input, patch.blockSize);
                    ++input;
                }
                switch (feed.kind) {
                case PinFeed::Kind::text:
                    inst.setText(feed.pin, feed.text, feed.status);
                    break;
                case PinFeed::Kind::choice:
                case PinFeed::Kind::choiceAutomation:
                    inst.setEnum(feed.pin, feed.choice, feed.status);
                    break;
                case PinFeed::Kind::unset:
                    break;
                default:
                    inst.announce(feed.pin, feed.status);
                    break;
                }
            }
        }
    }

    // A moving input's buffer for samples [0, count) of the block starting at `now`.
    void fillInput(const SignalInput& input, int32_t count)
    {
        if (input.source)
            std::memcpy(input.buffer, input.source, sizeof(float) * static_cast<size_t>(count));
        else if (!input.sum.empty())
            addUp(input.sum, count, input.buffer, 1);
        else if (input.feed->kind == PinFeed::Kind::signalAutomation)
            input.feed->automation.fill(now, count, input.buffer);
    }

    // The events of one module in this block, by sample: its sources' status changes (told at the
    // block's first sample), then automation points, each after those of its sample already there.
    std::vector<PinChange>& collectEvents(const BoundModule& module, NodeState& node, int32_t count)
    {
        std::vector<PinChange>& events = node.events;
        events.clear();
        // Every output status a source reported reaches the inputs it feeds, once per change.
        for (size_t f : node.connections) {
            const PinFeed& feed = module.feeds[f];
            const int32_t  status = sourceStatus(feed);
            if (status != node.forwarded[f]) {
                node.forwarded[f] = status;
                events.push_back(PinChange{0, feed.pin, status, false, 0});
            }
        }
        const int64_t first = std::max<int64_t>(now, 1);
        for (const PinFeed* feed : node.automated) {
            const std::vector<Automation::Point>& points = feed->automation.points();
            auto                                  point = std::lower_bound(points.begin(), points.end(), first,
                                                                           [](const Automation::Point& p, int64_t s) { return p.sample < s; });
            for (; point != points.end() && point->sample < now + count; ++point) {
                const PinChange event{static_cast<int32_t>(point->sample - now), feed->pin, feed->status,
                                      feed->kind == PinFeed::Kind::choiceAutomation,
                                      static_cast<int16_t>(feed->automation.valueAt(point->sample))};
                const auto      after =
                    std::upper_bound(events.begin(), events.end(), event.offset,
                                     [](int32_t offset, const PinChange& e) { return offset < e.offset; });
                events.insert(after, event);
            }
        }
        return events;
    }

    // True when some input sample of this block differs from what the module saw last.
    static bool inputsChanged(const NodeState& node, int32_t count)
    {
        for (const SignalInput& input : node.inputs)
            for (int32_t i = 0; i < count; ++i)
                if (std::memcmp(&input.buffer[i], &input.last, sizeof input.last) != 0)
                    return true;
        return false;
    }

    // A sleeping module's outputs stay where they were: the host repeats the last sample.
    static void holdOutputs(const NodeState& node, int32_t from, int32_t to)
    {
        for (const SignalOutput& output : node.outputs) {
            const float last = from > 0 ? output.buffer[from - 1] : output.last;
            std::fill(output.buffer + from, output.buffer + to, last);
        }
    }

    void runModule(int m, int32_t count)
    {
        BoundModule& module = patch.modules[static_cast<size_t>(m)];
        NodeState&   node = nodes[static_cast<size_t>(m)];
        Instance&    inst = *module.instance;
        for (const SignalInput& input : node.inputs)
            fillInput(input, count);
        std::vector<PinChange>& events = collectEvents(module, node, count);

        // A sleeping module wakes when an input changes; a changed connection is told as such.
        if (inst.asleep() && (!events.empty() || inputsChanged(node, count))) {
            inst.wake();
            for (size_t f = 0; f < module.feeds.size(); ++f) {
                const PinFeed& feed = module.feeds[f];
                if (feed.kind == PinFeed::Kind::connection || feed.kind == PinFeed::Kind::sum ||
                    feed.kind == PinFeed::Kind::signalAutomation)
                    events.insert(events.begin(), PinChange{0, feed.pin, host::pinStatusRunning, false, 0});
            }
        }

        const uint64_t start = platform::cycleCount();
        inst.runBlock(events, count, [&](int32_t from, int32_t to) { holdOutputs(node, from, to); });
        moduleCycles += platform::cycleCount() - start;

        for (SignalInput& input : node.inputs)
            input.last = input.buffer[count - 1];
        for (SignalOutput& output : node.outputs)
            output.last = output.buffer[count - 1];
    }

    // Quiet: asleep, or every output reported static, with no automation point still to come.
    bool everyModuleQuiet()
    {
        for (size_t m = 0; m < patch.modules.size(); ++m) {
            for (const PinFeed* feed : nodes[m].automated)
                if (feed->automation.hasPointAfter(now - 1))
                    return false;
            const Instance& inst = *patch.modules[m].instance;
            if (inst.asleep())
                continue;
            for (const PinInfo& pin : inst.pins())
                if (pin.direction == host::pinOutput && inst.outputStatus(pin.index) >= host::pinStatusRunning)
                    return false;
        }
        return true;
    }

    void interleave(int32_t count, float* out)
    {
        for (size_t c = 0; c < channels.size(); ++c) {
            if (channels[c].size() > 1 || channels[c].front().gain != 1.0) {
                addUp(channels[c], count, out + c, channels.size());
                continue;
            }
            const float* buffer = channels[c].front().buffer;
            for (int32_t i = 0; i < count; ++i)
                out[static_cast<size_t>(i) * channels.size() + c] = buffer[i];
        }
    }

    BoundPatch&                         patch;
    std::vector<std::vector<SumSource>> channels;  // the written channels' terms
    uint64_t               moduleCycles = 0;  // inside the modules' calls for their blocks
    std::vector<NodeState> nodes;
    int64_t                now = 0;
};

}  // namespace

RenderResult render(BoundPatch& patch, const BlockSink& sink, const ProgressReport& progress)
{
    return Scheduler(patch).run(sink, progress);
}

}  // namespace modhost
