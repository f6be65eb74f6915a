// Two pieces of work on two threads. Internal to the object decoder.
#pragma once

#include <exception>
#include <thread>

namespace vo {

// Runs Side on a second thread while Main runs on this one when Together is
// set, else Side and then Main here. Returns when both are done; an exception
// from either reaches the caller.
template <class MainWork, class SideWork>
void RunAlongside(bool Together, MainWork&& Main, SideWork&& Side) {
    if (!Together) {
        Side();
        Main();
        return;
    }
    std::exception_ptr SideFailed;
    {
        std::jthread Helper([&Side, &SideFailed] {
            try {
                Side();
            } catch (...) {
                SideFailed = std::current_exception();
            }
        });
        Main();
    } // joined here, also when Main throws
    if (SideFailed)
        std::rethrow_exception(SideFailed);
}

} // namespace vo
