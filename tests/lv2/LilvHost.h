// A small LV2 host on lilv, driving the project's plug-ins as a DAW would: the plug-in found by its
// URI, made with the features a host offers (URID map, log, options, worker, the inline display's
// queue_draw), audio fed block by block, MIDI notes and patch messages sent on the control port,
// the worker run between blocks, the notify port and the log read back, state saved and restored
// and presets loaded through lilv.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "lv2/common/InlineDisplayAbi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2test {

struct HostOptions {
    double   sampleRate = 48000.0;
    uint32_t blockSize = 256;
    bool     withWorker = true;
    int64_t  fileImageLimit = 0;  // the plug-in's option when above 0

    // Runs the calls a host makes on its audio thread (run, the worker's responses, end_run), and
    // waits for them; null runs them on the calling thread.
    std::function<void(const std::function<void()>&)> onAudioThread;
    const char*                                       uri = "urn:tapedeck-bandstack:tapedeck";
};

// A preset of the plug-in's, as lilv lists it.
struct Preset {
    std::string uri;
    std::string label;
};

class LilvHost {
public:
    // Loads the plug-in from the build's bundles and makes an instance; throws when it cannot.
    explicit LilvHost(const HostOptions& options);
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    // A control input port's value, by symbol, from the next block on.
    void  setControl(const std::string& symbol, float value);
    float control(const std::string& symbol) const;
    // A CV input's value on every sample, by symbol; every CV input starts at 0.0.
    void setCv(const std::string& symbol, float value);

    void activate();
    void deactivate();

    // The audio inputs of the next block (the right one for a stereo plug-in only).
    void setInput(const float* left, const float* right, uint32_t frames);

    // Events of the next block, at a frame of it.
    void setFile(uint32_t frame, const std::string& path);
    void getFile(uint32_t frame);
    void note(uint32_t frame, bool on, uint8_t note, uint8_t velocity = 100);
    void midi(uint32_t frame, uint8_t status, uint8_t first, uint8_t second);

    // Runs one block with the events given since the last, then the worker, as a host does
    // between blocks: each piece of work, then each response, then end_run.
    void run(uint32_t frames);

    // Saves the instance's state and gives it back as Turtle text, the way it would be stored.
    std::string saveState();
    // Restores a state saved by saveState; with `throughWorker` the restore gets the worker, as
    // a host that restores while the plug-in runs does, and the worker runs at once.
    void restoreState(const std::string& text, bool throughWorker);

    // The plug-in's presets, from every bundle on the path, and one of them loaded into the
    // control ports as a host's preset menu does.
    std::vector<Preset> presets();
    void                loadPreset(const std::string& uri);

    // The name of the group a port (by symbol) belongs to, empty when none.
    std::string groupName(const std::string& symbol) const;

    // The instance's extension data for `uri`, null when it has none.
    const void* extensionData(const char* uri) const;
    LV2_Handle  handle() const;
    // How often the plug-in asked for its inline display to be drawn again.
    int drawsQueued() const { return queuedDraws; }

    // Everything the plug-in played, its control outputs at the end of each block, the files it
    // announced or answered on the notify port, the statuses it announced, and the log's errors and
    // warnings.
    const std::vector<float>&       left() const { return outLeft; }
    const std::vector<float>&       right() const { return outRight; }
    const std::vector<float>&       filePositions() const { return blockFilePos; }
    const std::vector<float>&       playLengths() const { return blockPlayLength; }
    const std::vector<std::string>& announcedFiles() const { return announced; }
    const std::vector<std::string>& announcedStatuses() const { return statuses; }
    const std::vector<std::string>& errors() const { return loggedErrors; }
    const std::vector<std::string>& warnings() const { return loggedWarnings; }

private:
    LV2_URID    map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    void        startSequence();
    void        readNotify();
    void        runWorker();
    void        onAudioThread(const std::function<void()>& calls);

    static LV2_URID          mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char*       unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid);
    static int               logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int               logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    static void              queueDraw(LV2_Inline_Display_Handle handle);

    HostOptions                     options;
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string>        uris;
    LV2_URID_Map                    mapFeature{this, mapUri};
    LV2_URID_Unmap                  unmapFeature{this, unmapUri};
    LV2_Log_Log                     logFeature{this, logPrintf, logVprintf};
    LV2_Worker_Schedule             scheduleFeature{this, scheduleWork};
    LV2_Inline_Display              inlineDisplayFeature{this, queueDraw};
    int                             queuedDraws = 0;
    int32_t                         maxBlock = 0;
    int64_t                         imageLimit = 0;
    std::vector<LV2_Options_Option> optionList;
    std::vector<LV2_Feature>        featureStorage;
    std::vector<const LV2_Feature*> features;

    struct FreeWorld {
        void operator()(LilvWorld* w) const { lilv_world_free(w); }
    };
    struct FreeInstance {
        void operator()(LilvInstance* i) const
        {
            lilv_instance_deactivate(i);
            lilv_instance_free(i);
        }
    };
    std::unique_ptr<LilvWorld, FreeWorld>       world;
    const LilvPlugin*                           plugin = nullptr;
    std::unique_ptr<LilvInstance, FreeInstance> instance;  // freed before the world
    const LV2_Worker_Interface*                 worker = nullptr;

    std::map<std::string, uint32_t> portIndex;
    std::vector<float>              controls;  // per port index; control ports only
    std::vector<float>              audioLeft, audioRight, inputLeft, inputRight;
    std::vector<uint64_t>           controlBuffer, notifyBuffer;
    LV2_Atom_Forge                  forge;
    LV2_Atom_Forge_Frame            sequenceFrame;

    std::vector<std::vector<uint8_t>>      work, responses;
    std::vector<float>                     outLeft, outRight, blockFilePos, blockPlayLength;
    std::map<uint32_t, std::vector<float>> cvInputs;  // per port index
    std::vector<std::string>               announced, statuses, loggedErrors, loggedWarnings;
};

}  // namespace lv2test
