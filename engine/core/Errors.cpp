#include "engine/core/Errors.h"

#include <exception>

#include "engine/services/Log.h"

namespace engine {

void ReportCurrentException(std::string_view where) {
    try {
        throw;
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error("exception in " + std::string(where) + ": " + e.what());
    } catch (...) {
        Log::Error("unknown exception in " + std::string(where));
    }
}

}  // namespace engine
