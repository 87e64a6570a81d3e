// The module's exports: the factory with Tarvik's one class, and the entry
// and exit calls hosts make around it: ModuleEntry and ModuleExit on Linux
// (exports.map), InitDll and ExitDll on Windows (Tarvik.def). Tarvik needs
// neither; they answer true.
#include <cstring>
#include <new>

#include "TarvikVersion.h"
#include "Vst3Synth.h"

namespace {

constexpr const char* kName = "Tarvik";
constexpr const char* kVendor = "Morvath Audio";

void copy(char* out, const char* text, size_t size) {
    std::strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}
void copy16(int16_t* out, const char* text, size_t size) {
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < size; ++i) out[i] = static_cast<int16_t>(text[i]);
    out[i] = 0;
}

v3_result V3_API query(void* self, const v3_tuid iid, void** found) {
    if (found == nullptr) return vst3::kInvalidArgument;
    if (iid != nullptr &&
        (vst3::sameIid(iid, v3_funknown_iid) || vst3::sameIid(iid, v3_plugin_factory_iid) ||
         vst3::sameIid(iid, v3_plugin_factory_2_iid) || vst3::sameIid(iid, v3_plugin_factory_3_iid))) {
        *found = self;
        return V3_OK;
    }
    *found = nullptr;
    return vst3::kNoInterface;
}
// The factory is static: counting is all there is to do.
uint32_t V3_API ref(void*) { return 1; }
uint32_t V3_API unref(void*) { return 1; }

v3_result V3_API factoryInfo(void*, v3_factory_info* info) {
    if (info == nullptr) return vst3::kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    copy(info->vendor, kVendor, sizeof info->vendor);
    info->flags = 0x10;  // strings in UTF-16
    return V3_OK;
}
int32_t V3_API classCount(void*) { return 1; }

// What every version of the class record starts with; false for a class we do not have.
template <class Info>
bool classHeader(int32_t index, Info* info) {
    if (info == nullptr || index != 0) return false;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, vst3ids::kClassId, sizeof(v3_tuid));
    info->cardinality = 0x7FFFFFFF;  // any number of instances
    copy(info->category, vst3::kAudioModuleClass, sizeof info->category);
    return true;
}

v3_result V3_API classInfo(void*, int32_t index, v3_class_info* info) {
    if (!classHeader(index, info)) return vst3::kInvalidArgument;
    copy(info->name, kName, sizeof info->name);
    return V3_OK;
}

v3_result V3_API createInstance(void*, const v3_tuid classId, const v3_tuid iid, void** instance) {
    if (instance == nullptr) return vst3::kInvalidArgument;
    *instance = nullptr;
    if (classId == nullptr || iid == nullptr || !vst3::sameIid(classId, vst3ids::kClassId))
        return vst3::kNoInterface;
    Vst3Synth* synth = nullptr;
    try {
        synth = new Vst3Synth();
    } catch (...) {
        return vst3::kNoMemory;
    }
    *instance = synth->query(iid);
    synth->dropReference();  // the interface holds the one that remains, or none and the object is gone
    return *instance != nullptr ? vst3::kOk : vst3::kNoInterface;
}

v3_result V3_API classInfo2(void*, int32_t index, v3_class_info_2* info) {
    if (!classHeader(index, info)) return vst3::kInvalidArgument;
    copy(info->name, kName, sizeof info->name);
    copy(info->sub_categories, vst3ids::kSubCategories, sizeof info->sub_categories);
    copy(info->vendor, kVendor, sizeof info->vendor);
    copy(info->version, TARVIK_VERSION, sizeof info->version);
    copy(info->sdk_version, vst3ids::kSdkVersion, sizeof info->sdk_version);
    return V3_OK;
}

v3_result V3_API classInfo3(void*, int32_t index, v3_class_info_3* info) {
    if (!classHeader(index, info)) return vst3::kInvalidArgument;
    copy16(info->name, kName, 64);
    copy(info->sub_categories, vst3ids::kSubCategories, sizeof info->sub_categories);
    copy16(info->vendor, kVendor, 64);
    copy16(info->version, TARVIK_VERSION, 64);
    copy16(info->sdk_version, vst3ids::kSdkVersion, 64);
    return V3_OK;
}

v3_result V3_API hostContext(void*, v3_funknown**) { return V3_OK; }

const v3_plugin_factory_cpp factoryTable{{query, ref, unref},
                                         {factoryInfo, classCount, classInfo, createInstance},
                                         {classInfo2},
                                         {classInfo3, hostContext}};
struct Factory {
    const v3_plugin_factory_cpp* vtable;
} factory{&factoryTable};

}  // namespace

#if defined(_WIN32)
#define TARVIK_EXPORT extern "C"  // Tarvik.def names the exports
#else
#define TARVIK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TARVIK_EXPORT void* V3_API GetPluginFactory() { return &factory; }
TARVIK_EXPORT bool ModuleEntry(void*) { return true; }
TARVIK_EXPORT bool ModuleExit() { return true; }
TARVIK_EXPORT bool V3_API InitDll() { return true; }
TARVIK_EXPORT bool V3_API ExitDll() { return true; }
