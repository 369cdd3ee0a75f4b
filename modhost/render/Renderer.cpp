#include "modhost/render/Renderer.h"

#include <algorithm>
#include <cstring>

namespace modhost {

namespace {

// A change the host tells one module of, at a sample of the current block.
struct PinEvent {
    int32_t offset;
    int32_t pin;
    int32_t status;
    bool    isChoice;
    int16_t choice;
};

// What the host keeps per module beside the instance.
struct NodeState {
    std::vector<float>    lastInput;      // per pin: the last input sample the module was given
    std::vector<float>    lastOutput;     // per pin: the last output sample it wrote
    std::vector<int32_t>  forwarded;      // per feed: the source status the module was last told
    std::vector<PinEvent> pending;        // status changes of sources, told at the next block
};

class Scheduler {
public:
    explicit Scheduler(BoundPatch& patch_) : patch(patch_), nodes(patch_.modules.size()) {}

    RenderResult run(const BlockSink& sink, const ProgressReport& progress)
    {
        openAll();
        RenderResult result;
        std::vector<float> interleaved(static_cast<size_t>(patch.blockSize) * patch.channels.size());
        while (now < patch.frames) {
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(patch.blockSize, patch.frames - now));
            for (int m : patch.order)
                runModule(m, count);
            interleave(count, interleaved.data());
            now += count;
            result.frames = now;
            if (!sink(interleaved.data(), count)) {
                result.sinkFailed = true;
                break;
            }
            if (progress)
                progress(now);
            if (patch.untilSilent && everyModuleQuiet())
                return result;
        }
        result.reachedLimit = patch.untilSilent && !result.sinkFailed;
        return result;
    }

private:
    Instance& instance(int m) { return *patch.modules[static_cast<size_t>(m)].instance; }

    // Opens every instance and tells it each input's value and status, as a host does when a
    // patch is loaded: constants with status 1, connections and automations with 2.
    void openAll()
    {
        for (int m : patch.order) {
            BoundModule& module = patch.modules[static_cast<size_t>(m)];
            NodeState& node = nodes[static_cast<size_t>(m)];
            Instance& inst = *module.instance;
            node.lastInput.assign(inst.pins().size(), 0.0f);
            node.lastOutput.assign(inst.pins().size(), 0.0f);
            node.forwarded.assign(module.feeds.size(), 0);
            inst.open();
            for (size_t f = 0; f < module.feeds.size(); ++f) {
                const PinFeed& feed = module.feeds[f];
                node.forwarded[f] = feed.status;
                fillInput(m, feed, patch.blockSize);
                switch (feed.kind) {
                case PinFeed::Kind::text: inst.setText(feed.pin, feed.text, feed.status); break;
                case PinFeed::Kind::choice:
                case PinFeed::Kind::choiceAutomation: inst.setEnum(feed.pin, feed.choice, feed.status); break;
                case PinFeed::Kind::unset: break;
                default: inst.announce(feed.pin, feed.status); break;
                }
            }
        }
    }

    // The input buffer of one pin for samples [0, count) of the block starting at `now`.
    void fillInput(int m, const PinFeed& feed, int32_t count)
    {
        float* buffer = instance(m).buffer(feed.pin);
        if (!buffer)
            return;
        switch (feed.kind) {
        case PinFeed::Kind::constant: std::fill(buffer, buffer + count, feed.constant); break;
        case PinFeed::Kind::signalAutomation: feed.automation.fill(now, count, buffer); break;
        case PinFeed::Kind::connection:
            std::memcpy(buffer, instance(feed.sourceModule).buffer(feed.sourcePin), sizeof(float) * count);
            break;
        default: break;
        }
    }

    // The events of one module in this block: automation points, and its sources' status changes
    // (told at the block's first sample).
    std::vector<PinEvent> eventsOf(int m, int32_t count)
    {
        NodeState& node = nodes[static_cast<size_t>(m)];
        std::vector<PinEvent> events;
        events.swap(node.pending);
        for (const PinFeed& feed : patch.modules[static_cast<size_t>(m)].feeds) {
            if (feed.kind != PinFeed::Kind::signalAutomation && feed.kind != PinFeed::Kind::choiceAutomation)
                continue;
            for (const Automation::Point& point : feed.automation.points()) {
                if (point.sample <= 0 || point.sample < now || point.sample >= now + count)
                    continue;
                const bool isChoice = feed.kind == PinFeed::Kind::choiceAutomation;
                events.push_back(PinEvent{static_cast<int32_t>(point.sample - now), feed.pin, feed.status, isChoice,
                                          static_cast<int16_t>(feed.automation.valueAt(point.sample))});
            }
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const PinEvent& a, const PinEvent& b) { return a.offset < b.offset; });
        return events;
    }

    // True when some input sample of this block differs from what the module saw last.
    bool inputsChanged(int m, int32_t count)
    {
        const NodeState& node = nodes[static_cast<size_t>(m)];
        for (const PinFeed& feed : patch.modules[static_cast<size_t>(m)].feeds) {
            const float* buffer = instance(m).buffer(feed.pin);
            if (!buffer)
                continue;
            const float last = node.lastInput[static_cast<size_t>(feed.pin)];
            for (int32_t i = 0; i < count; ++i)
                if (std::memcmp(&buffer[i], &last, sizeof last) != 0)
                    return true;
        }
        return false;
    }

    void tell(Instance& inst, const PinEvent& event)
    {
        if (event.isChoice) {
            inst.setEnum(event.pin, event.choice, event.status);
        } else if (inst.generation() == Generation::entryPoint) {
            inst.announceAt(event.pin, event.status, 0, inst.sampleClock() + static_cast<uint32_t>(event.offset));
        } else {
            inst.announce(event.pin, event.status);
        }
    }

    // A sleeping module's outputs stay where they were: the host repeats the last sample.
    void holdOutputs(int m, int32_t from, int32_t count)
    {
        Instance& inst = instance(m);
        NodeState& node = nodes[static_cast<size_t>(m)];
        for (const PinInfo& pin : inst.pins()) {
            float* buffer = inst.buffer(pin.index);
            if (pin.direction != host::pinOutput || !buffer)
                continue;
            const float last = from > 0 ? buffer[from - 1] : node.lastOutput[static_cast<size_t>(pin.index)];
            std::fill(buffer + from, buffer + count, last);
        }
    }

    void runModule(int m, int32_t count)
    {
        BoundModule& module = patch.modules[static_cast<size_t>(m)];
        NodeState& node = nodes[static_cast<size_t>(m)];
        Instance& inst = *module.instance;
        for (const PinFeed& feed : module.feeds)
            fillInput(m, feed, count);
        std::vector<PinEvent> events = eventsOf(m, count);

        // A sleeping module wakes when an input changes; a changed connection is told as such.
        if (inst.asleep() && (!events.empty() || inputsChanged(m, count))) {
            inst.wake();
            for (size_t f = 0; f < module.feeds.size(); ++f) {
                const PinFeed& feed = module.feeds[f];
                if (feed.kind == PinFeed::Kind::connection || feed.kind == PinFeed::Kind::signalAutomation)
                    events.insert(events.begin(), PinEvent{0, feed.pin, host::pinStatusRunning, false, 0});
            }
        }

        if (inst.generation() == Generation::entryPoint) {
            // The module queues time-stamped events and splits the block itself.
            if (!inst.asleep()) {
                for (const PinEvent& event : events)
                    tell(inst, event);
                inst.process(0, count);
            } else {
                holdOutputs(m, 0, count);
            }
        } else {
            // This generation applies an event at once: the host splits the block at each event.
            int32_t done = 0;
            size_t next = 0;
            while (done < count) {
                while (next < events.size() && events[next].offset <= done) {
                    if (inst.asleep())
                        inst.wake();
                    tell(inst, events[next++]);
                }
                const int32_t end = next < events.size() ? events[next].offset : count;
                if (inst.asleep())
                    holdOutputs(m, done, end);
                else
                    inst.process(done, end - done);
                done = end;
            }
        }

        for (const PinInfo& pin : inst.pins()) {
            const float* buffer = inst.buffer(pin.index);
            if (buffer)
                (pin.direction == host::pinOutput ? node.lastOutput : node.lastInput)[static_cast<size_t>(pin.index)] =
                    buffer[count - 1];
        }
        forwardStatuses(m);
    }

    // Every output status a module reported reaches the inputs it feeds, once per change.
    void forwardStatuses(int source)
    {
        for (size_t m = 0; m < patch.modules.size(); ++m) {
            BoundModule& module = patch.modules[m];
            NodeState& node = nodes[m];
            for (size_t f = 0; f < module.feeds.size(); ++f) {
                const PinFeed& feed = module.feeds[f];
                if (feed.kind != PinFeed::Kind::connection || feed.sourceModule != source)
                    continue;
                const int32_t status = instance(source).outputStatus(feed.sourcePin);
                if (status != node.forwarded[f]) {
                    node.forwarded[f] = status;
                    node.pending.push_back(PinEvent{0, feed.pin, status, false, 0});
                }
            }
        }
    }

    // Quiet: asleep, or every output reported static, with no automation point still to come.
    bool everyModuleQuiet()
    {
        for (size_t m = 0; m < patch.modules.size(); ++m) {
            const BoundModule& module = patch.modules[m];
            for (const PinFeed& feed : module.feeds)
                if (feed.automation.hasPointAfter(now - 1))
                    return false;
            const Instance& inst = *module.instance;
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
        const size_t channels = patch.channels.size();
        for (size_t c = 0; c < channels; ++c) {
            const OutputChannel& channel = patch.channels[c];
            const float* buffer = instance(channel.module).buffer(channel.pin);
            for (int32_t i = 0; i < count; ++i)
                out[static_cast<size_t>(i) * channels + c] = buffer[i];
        }
    }

    BoundPatch&            patch;
    std::vector<NodeState> nodes;
    int64_t                now = 0;
};

}  // namespace

RenderResult render(BoundPatch& patch, const BlockSink& sink, const ProgressReport& progress)
{
    return Scheduler(patch).run(sink, progress);
}

}  // namespace modhost
