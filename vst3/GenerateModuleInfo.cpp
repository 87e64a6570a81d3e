// Writes moduleinfo.json for the bundle from what the face's factory
// declares, so the file cannot drift from the code.
// Usage: tarvik-vst3-moduleinfo OUTPUT
#include <cstdio>
#include <string>

#include "TarvikVersion.h"
#include "Vst3Abi.h"

extern "C" void* GetPluginFactory();

namespace {

std::string hex(const v3_tuid id) {
    std::string out;
    char two[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(two, sizeof two, "%02X", id[i]);
        out += two;
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// "Instrument|Synth" as a JSON list.
std::string list(const std::string& categories) {
    std::string out = "[";
    size_t start = 0;
    while (start <= categories.size()) {
        const size_t end = categories.find('|', start);
        const std::string item =
            categories.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!item.empty()) out += (out.size() > 1 ? ", " : "") + quoted(item);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvik-vst3-moduleinfo OUTPUT\n");
        return 2;
    }
    auto** factory = static_cast<v3_plugin_factory**>(GetPluginFactory());
    const auto& calls = vst3::vtableOf<v3_plugin_factory_cpp>(factory);
    v3_factory_info info{};
    calls.v1.get_factory_info(factory, &info);
    std::string classes;
    for (int32_t i = 0; i < calls.v1.num_classes(factory); ++i) {
        v3_class_info_2 c{};
        if (calls.v2.get_class_info_2(factory, i, &c) != V3_OK) continue;
        if (!classes.empty()) classes += ",\n";
        classes += "    {\n      \"CID\": " + quoted(hex(c.class_id)) +
                   ",\n      \"Category\": " + quoted(c.category) + ",\n      \"Name\": " + quoted(c.name) +
                   ",\n      \"Vendor\": " + quoted(c.vendor) + ",\n      \"Version\": " + quoted(c.version) +
                   ",\n      \"SDKVersion\": " + quoted(c.sdk_version) +
                   ",\n      \"Sub Categories\": " + list(c.sub_categories) +
                   ",\n      \"Class Flags\": " + std::to_string(c.class_flags) +
                   ",\n      \"Cardinality\": " + std::to_string(c.cardinality) +
                   ",\n      \"Snapshots\": []\n    }";
    }
    const std::string json =
        "{\n  \"Name\": \"Tarvik\",\n  \"Version\": " + quoted(TARVIK_VERSION) +
        ",\n  \"Factory Info\": {\n    \"Vendor\": " + quoted(info.vendor) +
        ",\n    \"URL\": " + quoted(info.url) + ",\n    \"E-Mail\": " + quoted(info.email) +
        ",\n    \"Flags\": {\n      \"Unicode\": true,\n      \"Classes Discardable\": false,\n"
        "      \"Component Non Discardable\": false\n    }\n  },\n  \"Compatibility\": [],\n"
        "  \"Classes\": [\n" +
        classes + "\n  ]\n}\n";
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(json.data(), 1, json.size(), out) != json.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "tarvik-vst3-moduleinfo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
