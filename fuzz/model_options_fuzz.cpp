// Loading option values from a storage stream in memory: whatever the bytes,
// the load yields a root or a SerialError, without crashing, hanging or
// leaking.  A root that holds options is printed and stored again.
#include <cstddef>
#include <cstdint>

#include "storage/Storage.hpp"
#include "cpp/TypeInfo.hpp"
#include "model/OptionItem.hpp"
#include "cpp/Startup.hpp"
#include "model/Startup.hpp"
#include "os/Startup.hpp"
#include "regex/Startup.hpp"
#include "storage/Startup.hpp"
#include "../tests/model/option_map_holder.hpp"

using namespace qzrt;
using qztest::MapHolder;

namespace {

void storeAgain(const _eAnyBase& root) {
    _eByteCell* cell = _eByteCell::make();
    {
        _eHndl<SerialError> err;
        storeStorableToFile(root, nullptr, _eHndl<_eOutputStream>(new _eMemOutputStream({cell, 0})), 0, err);
        if (err) __builtin_trap();  // whatever was read can be written
    }
    _eByteCell::release(cell);
}

// Everything a caller may do with options that were read.
void exercise(const OptionItem& item, OptionId::_eEnum option) {
    (void)item.toString();
    const int n = item.values.size();
    for (int i = 0; i < n; ++i) {
        const int config = item.values.pairAt(i).first;
        (void)item.appliesIn(config, OptionType::Build);
        (void)optionToArgument(item, option, true, _eSeq<wchar_t>::fromCString(L"/opt/"), config);
        (void)item.configView(config);
    }
}

}  // namespace

// Starts the layers, then registers the holder class.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startRuntime();
    startOsLib();
    startStorage();
    startRegex();
    startModel();
    static const _eModuleRegistration holders(qztest::optionTestModuleRecord, _eHeapTable(),
                                              _eTypeTableOf({_eTypeEntry(L"OptionMapHolder")}), _eInstantiationTable(),
                                              &qztest::makeOptionTestObject);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    _eByteCell* cell = _eByteCell::make(_eBytes(static_cast<int>(size), data));
    {
        _eHndl<_eInputStream> in(new _eMemInputStream({cell, 0}));
        _eHndl<_eAnyBase> result = loadStorableFromFile(nullptr, in, 0, 0);
        if (!result) __builtin_trap();
        if (result->typeId() == typeid(MapHolder)) {
            const auto& holder = static_cast<const MapHolder&>(*result);
            for (int i = 0; i < holder.options.size(); ++i) {
                const OptionMap::Pair p = holder.options.pairAt(i);
                exercise(*p.second, p.first);
            }
            storeAgain(*result);
        } else if (result->typeId() == typeid(OptionItem)) {
            exercise(static_cast<const OptionItem&>(*result), OptionId::SetGenClassInvarChks);
            storeAgain(*result);
        } else if (result->typeId() == typeid(OptionItemData)) {
            (void)static_cast<const OptionItemData&>(*result).toString();
            storeAgain(*result);
        }
    }
    _eByteCell::release(cell);
    return 0;
}
