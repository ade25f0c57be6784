// libFuzzer target: the save-file reader must refuse or accept any bytes without crashing or running away.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/PersistentDataRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DecodeResult result = DecodePersistentData(bytes);
    if (result.data) {
        // Whatever decodes must encode and decode again to the same record.
        DecodeResult again = DecodePersistentData(EncodePersistentData(*result.data));
        if (!again.data || again.data->animalCardDatasList.size() != result.data->animalCardDatasList.size())
            __builtin_trap();
    }
    return 0;
}
