#pragma once
// A host suite borrowed for one scope. A suite the host does not offer is an
// error code to answer, never an exception: nothing may unwind into the host.

#include "plugin/HostInterface.h"

template <class Suite>
class AcquiredSuite {
public:
    explicit AcquiredSuite(const PF_BasicSuite* basic) : basic_(basic)
    {
        if (!basic_ || !basic_->acquire_suite || !basic_->release_suite) {
            error_ = PF_Err_MISSING_SUITE;
            return;
        }
        const void* suite = nullptr;
        PF_Err error = basic_->acquire_suite(Suite::name, Suite::version, &suite);
        if (error != PF_Err_NONE || !suite) {
            // A host that reports success without a suite still lent nothing.
            if (error == PF_Err_NONE && suite == nullptr)
                basic_->release_suite(Suite::name, Suite::version);
            error_ = error != PF_Err_NONE ? error : PF_Err_MISSING_SUITE;
            return;
        }
        suite_ = static_cast<const Suite*>(suite);
    }

    ~AcquiredSuite()
    {
        if (suite_)
            basic_->release_suite(Suite::name, Suite::version);
    }

    AcquiredSuite(const AcquiredSuite&) = delete;
    AcquiredSuite& operator=(const AcquiredSuite&) = delete;

    explicit operator bool() const { return suite_ != nullptr; }
    // PF_Err_NONE while the suite is held.
    PF_Err error() const { return error_; }
    const Suite* operator->() const { return suite_; }
    const Suite& operator*() const { return *suite_; }

private:
    const PF_BasicSuite* basic_;
    const Suite* suite_ = nullptr;
    PF_Err error_ = PF_Err_NONE;
};
