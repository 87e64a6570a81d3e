// Writes the bundle's description from the parameter table and the factory
// bank: manifest.ttl, the plug-in's Turtle file and presets.ttl. Run by the
// build, so the description follows the code.
//   tarvik-lv2-ttl BUNDLE_DIR BINARY_NAME UI_BINARY_NAME MINOR_VERSION MICRO_VERSION
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "FactoryBank.h"
#include "Identity.h"
#include "Lv2Layout.h"
#include "Parameters.h"

namespace {

using namespace lv2layout;

constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// "Osc1-16'" -> "osc1_16", "Pan Osc-1" -> "pan_osc_1".
std::string symbolOf(const char* name) {
    std::string s;
    for (const char* p = name; *p != 0; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c))
            s += static_cast<char>(std::tolower(c));
        else if (!s.empty() && s.back() != '_')
            s += '_';
    }
    while (!s.empty() && s.back() == '_') s.pop_back();
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) s.insert(0, "p_");
    return s;
}

std::string quoted(const char* text) {
    std::string s = "\"";
    for (const char* p = text; *p != 0; ++p) {
        if (*p == '"' || *p == '\\') s += '\\';
        s += *p;
    }
    return s + "\"";
}

// The shortest decimal that reads back as the same float, always with a
// point or an exponent so Turtle reads a number with a fraction.
std::string number(float v) {
    char text[48];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) break;
    }
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

bool isSwitch(int index) { return param::kRows[index].kind == kKindOnOff; }
bool isSemitones(int index) { return index == 0 || index == 4; }
bool isReserved(int index) { return param::kRows[index].kind == kKindNone; }

void writeSemitonePoints(std::ostream& out) {
    // Semitone n covers x in [(12 + n) / 24, (13 + n) / 24); the middle of the step is exact for the engine.
    for (int n = -12; n <= 12; ++n) {
        const float x = n == 12 ? 1.0f : static_cast<float>((12.5 + n) / 24.0);
        char label[16];
        std::snprintf(label, sizeof label, "%+d st", n);
        out << (n == -12 ? "        lv2:scalePoint " : " ,\n            ") << "[ rdfs:label " << quoted(label)
            << " ; rdf:value " << number(x) << " ]";
    }
    out << " ;\n";
}

void writePlugin(std::ostream& out, const std::string& minor, const std::string& micro) {
    out << kPrefixes << "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        << "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";
    // The state's two properties.
    out << "<" << kChunkUri << ">\n"
        << "    a rdf:Property ;\n"
        << "    rdfs:label \"state chunk\" ;\n"
        << "    rdfs:comment \"The whole bank, the current program and the settings.\" ;\n"
        << "    rdfs:range atom:Chunk .\n\n"
        << "<" << kProgramUri << ">\n"
        << "    a rdf:Property ;\n"
        << "    rdfs:label \"program\" ;\n"
        << "    rdfs:comment \"The program 0..95 a factory preset selects.\" ;\n"
        << "    rdfs:range xsd:int .\n\n";
    out << "<" << kPluginUri << ">\n"
        << "    a lv2:Plugin, lv2:InstrumentPlugin, doap:Project ;\n"
        << "    doap:name \"Tarvik\" ;\n"
        << "    doap:maintainer [ foaf:name " << quoted(identity::kVendor) << " ] ;\n"
        << "    lv2:minorVersion " << minor << " ;\n"
        << "    lv2:microVersion " << micro << " ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable, log:log, opts:options, work:schedule ;\n"
        << "    lv2:extensionData state:interface, work:interface ;\n"
        << "    ui:ui <" << kUiUri << "> ;\n";
    const ProgramRecord& first = factoryBank()[0];
    std::set<std::string> symbols;
    for (int i = 0; i < kHostParamCount; ++i) {
        const std::string symbol = symbolOf(param::kRows[i].name);
        if (!symbols.insert(symbol).second) {
            std::cerr << "tarvik-lv2-ttl: two parameters give the port symbol " << symbol << "\n";
            std::exit(1);
        }
        out << (i == 0 ? "    lv2:port [\n" : "    ] , [\n") << "        a lv2:InputPort, lv2:ControlPort ;\n"
            << "        lv2:index " << kFirstControlPort + i << " ;\n"
            << "        lv2:symbol \"" << symbol << "\" ;\n"
            << "        lv2:name " << quoted(param::kRows[i].name) << " ;\n"
            << "        lv2:default " << number(first.values[i]) << " ;\n"
            << "        lv2:minimum 0.0 ;\n"
            << "        lv2:maximum 1.0 ;\n";
        if (isSwitch(i)) out << "        lv2:portProperty lv2:toggled ;\n";
        if (isReserved(i))
            out << "        lv2:portProperty lv2:integer ;\n"
                << "        lv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0 ] , [ rdfs:label \"On\" ; "
                   "rdf:value 1 ] ;\n";
        if (isSemitones(i)) writeSemitonePoints(out);
    }
    out << "    ] , [\n"
        << "        a lv2:InputPort, atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent, atom:Object ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:index " << kEventsPort << " ;\n"
        << "        lv2:symbol \"events\" ;\n"
        << "        lv2:name \"MIDI In\" ;\n";
    const char* sides[2][2] = {{"out_left", "Left"}, {"out_right", "Right"}};
    for (int c = 0; c < 2; ++c)
        out << "    ] , [\n"
            << "        a lv2:OutputPort, lv2:AudioPort ;\n"
            << "        lv2:index " << (c == 0 ? kLeftPort : kRightPort) << " ;\n"
            << "        lv2:symbol \"" << sides[c][0] << "\" ;\n"
            << "        lv2:name \"" << sides[c][1] << "\" ;\n";
    out << "    ] , [\n"
        << "        a lv2:OutputPort, atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports atom:Object ;\n"
        << "        rsz:minimumSize 16384 ;\n"
        << "        lv2:index " << kNotifyPort << " ;\n"
        << "        lv2:symbol \"notify\" ;\n"
        << "        lv2:name \"Panel messages\" ;\n"
        << "    ] .\n\n";
    out << "<" << kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature urid:map, ui:parent, ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:resize, ui:touch ;\n"
        << "    lv2:extensionData ui:idleInterface ;\n"
        << "    ui:portNotification [\n"
        << "        ui:plugin <" << kPluginUri << "> ;\n"
        << "        lv2:symbol \"notify\" ;\n"
        << "        ui:notifyType atom:Object\n"
        << "    ] .\n";
}

void writePresets(std::ostream& out) {
    out << kPrefixes;
    for (int p = 0; p < kNumPrograms; ++p) {
        const ProgramRecord& r = factoryBank()[p];
        out << "<" << kPresetUriPrefix << p << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
            << "    rdfs:label " << quoted(r.name) << " ;\n"
            << "    state:state [ <" << kProgramUri << "> " << p << " ] ;\n";
        for (int i = 0; i < kHostParamCount; ++i)
            out << (i == 0 ? "    lv2:port " : " ,\n        ") << "[ lv2:symbol \""
                << symbolOf(param::kRows[i].name) << "\" ; pset:value " << number(r.values[i]) << " ]";
        out << " .\n\n";
    }
}

void writeManifest(std::ostream& out, const std::string& binary, const std::string& uiBinary) {
    out << kPrefixes;
    out << "<" << kPluginUri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <" << kPluginTtl << "> .\n\n";
    out << "<" << kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << uiBinary << "> ;\n"
        << "    rdfs:seeAlso <" << kPluginTtl << "> .\n\n";
    for (int p = 0; p < kNumPrograms; ++p)
        out << "<" << kPresetUriPrefix << p << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
            << "    rdfs:seeAlso <" << kPresetsTtl << "> .\n\n";
}

// Writes through a string so a failed run leaves no half file behind a good one.
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) std::cerr << "tarvik-lv2-ttl: cannot write " << path << "\n";
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr
            << "usage: tarvik-lv2-ttl BUNDLE_DIR BINARY_NAME UI_BINARY_NAME MINOR_VERSION MICRO_VERSION\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::ostringstream manifest, plugin, presets;
    writeManifest(manifest, argv[2], argv[3]);
    writePlugin(plugin, argv[4], argv[5]);
    writePresets(presets);
    const bool ok = writeFile(dir + "/manifest.ttl", manifest.str()) &&
                    writeFile(dir + "/" + kPluginTtl, plugin.str()) &&
                    writeFile(dir + "/" + kPresetsTtl, presets.str());
    return ok ? 0 : 1;
}
