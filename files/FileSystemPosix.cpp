// The POSIX side of the tools' file system: paths are the system's bytes, shown as UTF-8 with
// whatever is no UTF-8 escaped. The plug-in runs here under Wine, whose ANSI code page follows
// the locale, so that is the code page its narrow path is judged by.
#include "files/FileSystem.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is none.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || lead >= 0xF5 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    if (lead == 0xED && byte(1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;
    return length;
}

// The ANSI code page Wine takes from the locale: the language's, 1252 for any other.
unsigned WineCodePage() {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            locale = value;
            break;
        }
    }
    const std::string language = locale.substr(0, locale.find_first_of("_.@"));
    const std::string territory = locale.find('_') == std::string::npos
                                      ? std::string()
                                      : locale.substr(locale.find('_') + 1, 2);
    if (language == "zh") return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
    static constexpr std::array<std::pair<std::string_view, unsigned>, 34> CodePages{{
        {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250},
        {"sq", 1250}, {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251},
        {"sr", 1251}, {"kk", 1251}, {"ky", 1251}, {"mn", 1251}, {"tt", 1251}, {"el", 1253}, {"tr", 1254},
        {"az", 1254}, {"he", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257},
        {"lv", 1257}, {"lt", 1257}, {"vi", 1258}, {"th", 874}, {"ja", 932}, {"ko", 949},
    }};
    for (const auto& [name, codePage] : CodePages) {
        if (language == name) return codePage;
    }
    return 1252;
}

// A converter from UTF-8 to the code page; (iconv_t)-1 where the system has none for it.
iconv_t ConverterTo(unsigned codePage) {
    const std::string windowsName = "CP" + std::to_string(codePage);
    const char* otherName = codePage == 936 ? "GBK" : codePage == 950 ? "BIG5" : codePage == 874 ? "TIS-620" : nullptr;
    iconv_t converter = iconv_open(windowsName.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1) && otherName) converter = iconv_open(otherName, "UTF-8");
    return converter;
}

// `text` in the code page, or nothing when some letter of it is not there.
std::optional<std::string> Convert(iconv_t converter, std::string_view text) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string input(text);
    std::string output(text.size() * 4 + 8, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = output.size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

}  // namespace

fs::path PathFromText(std::string_view text) { return fs::path(std::string(text)); }

std::string PathText(const fs::path& path) {
    const std::string& bytes = path.native();
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t length = Utf8Length(std::string_view(bytes).substr(i))) {
            text.append(bytes, i, length);
            i += length;
            continue;
        }
        static constexpr char Hex[] = "0123456789ABCDEF";
        const auto odd = static_cast<unsigned char>(bytes[i++]);
        text += "\\x";
        text += Hex[odd >> 4];
        text += Hex[odd & 15];
    }
    return text;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + std::min(argc, 1), argv + argc}; }

fs::path OwnExecutable() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

void WriteText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

void ReadInputAsBytes() {}

bool OwnsConsole() { return false; }

bool PathExists(const fs::path& path) { return ::access(path.c_str(), F_OK) == 0; }

NarrowPath PluginNarrowPath(const fs::path& path) {
    NarrowPath narrow;
    narrow.codePage = WineCodePage();
    const std::string& bytes = path.native();
    const iconv_t converter = ConverterTo(narrow.codePage);
    const bool canConvert = converter != reinterpret_cast<iconv_t>(-1);
    const std::optional<std::string> whole = canConvert ? Convert(converter, bytes) : std::nullopt;
    narrow.held = whole.has_value();
    narrow.bytes = whole ? whole->size() : bytes.size();
    // Letter by letter: what the code page lacks, or bytes that are no letter at all.
    for (std::size_t i = 0; !narrow.held && i < bytes.size();) {
        const std::string_view rest = std::string_view(bytes).substr(i);
        const std::size_t length = std::max<std::size_t>(Utf8Length(rest), 1);
        const std::string letter = PathText(fs::path(std::string(rest.substr(0, length))));
        const bool kept = Utf8Length(rest) != 0 && canConvert && Convert(converter, rest.substr(0, length));
        if (!kept && std::find(narrow.lost.begin(), narrow.lost.end(), letter) == narrow.lost.end()) {
            narrow.lost.push_back(letter);
        }
        i += length;
    }
    if (canConvert) iconv_close(converter);
    return narrow;
}
