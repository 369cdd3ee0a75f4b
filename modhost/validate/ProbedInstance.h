// An instance watched the way a validator watches one: every signal pin buffer lies between two
// guard regions of a pattern no computation produces, and every request the module makes is kept
// in order until the watcher has looked at it.
#pragma once

#include "modhost/lib/Instance.h"

#include <memory>
#include <string>
#include <vector>

namespace modhost::validate {

class ProbedInstance : public Instance {
public:
    // As Instance::create.
    static std::unique_ptr<ProbedInstance> create(const ModuleLibrary& library, const InstanceOptions& options);
    ~ProbedInstance() override;  // closes the module while its guarded buffers still exist

    // The requests since the last clearRequests, as they arrived.
    const std::vector<HostRequest>& requests() const { return requestLog; }
    void                            clearRequests() { requestLog.clear(); }
    // How often the module announced a new process routine.
    int32_t processRoutineChanges() const { return routineChanges; }
    // True while every guard region around the pin buffers holds its pattern.
    bool guardsIntact() const;

protected:
    float* pinStorage(int32_t pin, size_t floats) override;
    void   requestArrived(const HostRequest& request) override;

private:
    using Instance::Instance;

    static constexpr size_t guardFloats = 64;  // before and after every pin buffer

    std::vector<std::vector<float>> guarded;  // guard + buffer + guard floats each
    std::vector<HostRequest>        requestLog;
    int32_t                         routineChanges = 0;
};

}  // namespace modhost::validate
