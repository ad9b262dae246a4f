// Builds the picker's table of Mandarin readings from the Unicode Character Database's Unihan_Readings.txt:
// for every character with a reading, its readings without tones in plain lower-case ASCII (ü written v, and
// also u), the main reading (kMandarin's first) first, then the others from kMandarin, kXHC1983, kTGHZ2013 and
// kHanyuPinyin. Writes a C++ source with a sorted array of code points, each naming a run in a list of syllable
// numbers, and the pool of distinct syllables.
//
// Usage: pinyintablegen <Unihan_Readings.txt> <output.cpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Decodes one UTF-8 character at text[at], advancing at; 0xFFFD for broken bytes.
char32_t nextCodePoint(const std::string &text, size_t &at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + size_t(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (byte(at + size_t(i)) & 0x3F);
    at += size_t(length);
    return code;
}

// The base letter of a pinyin letter with or without a tone mark; 'v' for ü; 0 for a combining mark (dropped);
// -1 for anything that is not part of pinyin.
int baseLetter(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return int(c);
    if (c >= U'A' && c <= U'Z')
        return int(c - U'A' + U'a');
    if (c >= 0x300 && c <= 0x36F)
        return 0;
    switch (c) {
    case U'ā': case U'á': case U'ǎ': case U'à':
        return 'a';
    case U'ē': case U'é': case U'ě': case U'è': case U'ê': case U'ế': case U'ề':
        return 'e';
    case U'ī': case U'í': case U'ǐ': case U'ì':
        return 'i';
    case U'ō': case U'ó': case U'ǒ': case U'ò':
        return 'o';
    case U'ū': case U'ú': case U'ǔ': case U'ù':
        return 'u';
    case U'ü': case U'ǖ': case U'ǘ': case U'ǚ': case U'ǜ':
        return 'v';
    case U'ń': case U'ň': case U'ǹ':
        return 'n';
    case U'ḿ':
        return 'm';
    default:
        return -1;
    }
}

// The reading without tones, or empty when it holds something else.
std::string toneless(const std::string &reading)
{
    std::string out;
    for (size_t at = 0; at < reading.size();) {
        const int letter = baseLetter(nextCodePoint(reading, at));
        if (letter < 0)
            return {};
        if (letter > 0)
            out += char(letter);
    }
    return out;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// The readings a field's value names: kMandarin lists readings; the dictionary fields list entries of the form
// "location[,location…]:reading[,reading…]".
std::vector<std::string> readingsOfField(const std::string &field, const std::string &value)
{
    std::vector<std::string> readings;
    for (const std::string &entry : split(value, ' ')) {
        if (field == "kMandarin") {
            readings.push_back(entry);
            continue;
        }
        const size_t colon = entry.find(':');
        if (colon == std::string::npos)
            continue;
        for (const std::string &reading : split(entry.substr(colon + 1), ','))
            readings.push_back(reading);
    }
    return readings;
}

int fieldRank(const std::string &field)
{
    static const std::vector<std::string> order{"kMandarin", "kXHC1983", "kTGHZ2013", "kHanyuPinyin"};
    const auto it = std::find(order.begin(), order.end(), field);
    return it == order.end() ? -1 : int(it - order.begin());
}
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: pinyintablegen <Unihan_Readings.txt> <output.cpp>\n";
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input) {
        std::cerr << "pinyintablegen: cannot read " << argv[1] << "\n";
        return 1;
    }
    // Per character, per field (in the order of fieldRank), the raw readings.
    std::map<char32_t, std::vector<std::vector<std::string>>> raw;
    std::string line;
    while (std::getline(input, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("U+", 0) != 0)
            continue;
        const std::vector<std::string> columns = split(line, '\t');
        if (columns.size() < 3)
            continue;
        const int rank = fieldRank(columns[1]);
        if (rank < 0)
            continue;
        const char32_t code = char32_t(std::stoul(columns[0].substr(2), nullptr, 16));
        auto &fields = raw[code];
        fields.resize(4);
        for (const std::string &reading : readingsOfField(columns[1], columns[2]))
            fields[size_t(rank)].push_back(reading);
    }

    std::map<std::string, int> syllableIds;
    std::vector<std::string> syllables;
    struct Entry {
        char32_t code;
        size_t first;
        size_t count;
    };
    std::vector<Entry> entries;
    std::vector<int> lists;
    for (const auto &[code, fields] : raw) {
        std::vector<std::string> readings;
        const auto add = [&](const std::string &reading) {
            if (!reading.empty() && std::find(readings.begin(), readings.end(), reading) == readings.end())
                readings.push_back(reading);
        };
        for (const auto &field : fields) {
            for (const std::string &reading : field)
                add(toneless(reading));
        }
        // ü is typed v or u: lü is found by lv and by lu.
        const size_t written = readings.size();
        for (size_t i = 0; i < written; ++i) {
            std::string withU = readings[i];
            std::replace(withU.begin(), withU.end(), 'v', 'u');
            add(withU);
        }
        if (readings.empty())
            continue;
        entries.push_back({code, lists.size(), readings.size()});
        for (const std::string &reading : readings) {
            auto [it, inserted] = syllableIds.try_emplace(reading, int(syllables.size()));
            if (inserted)
                syllables.push_back(reading);
            lists.push_back(it->second);
        }
    }
    const bool fits = std::all_of(entries.begin(), entries.end(), [](const Entry &entry) { return entry.count < 32; })
        && syllables.size() <= 512 && lists.size() < (size_t(1) << 27); // 512: pinyin::maxSyllables
    if (entries.empty() || !fits) {
        std::cerr << "pinyintablegen: " << argv[1] << " gave no usable readings\n";
        return 1;
    }

    std::ostringstream out;
    out << "// Generated by pinyintablegen from " << argv[1] << "; do not edit.\n"
        << "#include \"picker/pinyintable.h\"\n\nnamespace lumarquill::picker::pinyintable\n{\n";
    out << "const char syllablePool[] =";
    std::vector<size_t> offsets;
    size_t offset = 0;
    for (size_t i = 0; i < syllables.size(); ++i) {
        if (i % 12 == 0)
            out << "\n    \"";
        out << syllables[i] << "\\0";
        if (i % 12 == 11 || i + 1 == syllables.size())
            out << "\"";
        offsets.push_back(offset);
        offset += syllables[i].size() + 1;
    }
    offsets.push_back(offset); // the end of the last one
    out << ";\nconst std::uint16_t syllableOffsets[] = {";
    for (size_t i = 0; i < offsets.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << offsets[i] << ",";
    out << "\n};\nconst std::size_t syllableCount = " << syllables.size() << ";\n";
    out << "const std::uint16_t readingLists[] = {";
    for (size_t i = 0; i < lists.size(); ++i)
        out << (i % 20 == 0 ? "\n    " : " ") << lists[i] << ",";
    out << "\n};\nconst char32_t codePoints[] = {";
    for (size_t i = 0; i < entries.size(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%X,", unsigned(entries[i].code));
        out << (i % 12 == 0 ? "\n    " : " ") << text;
    }
    out << "\n};\nconst std::uint32_t runs[] = {";
    for (size_t i = 0; i < entries.size(); ++i)
        out << (i % 12 == 0 ? "\n    " : " ") << ((entries[i].first << 5) | entries[i].count) << ",";
    out << "\n};\nconst std::size_t entryCount = " << entries.size() << ";\n}\n";

    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output << out.str();
    if (!output) {
        std::cerr << "pinyintablegen: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
