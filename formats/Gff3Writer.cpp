#include "Gff3Writer.h"

#include <cmath>
#include <cstring>

#include "FormatText.h"
#include "GenomeCoordinates.h"
#include "ReportCheck.h"

namespace {

// Two upper-case hex digits, high half first: a tab (0x09) becomes %09. The byte must be unsigned,
// or the shift could give a negative index.
void AppendPercent(std::string& text, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    text += '%';
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
}

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7f;
}

} // namespace

// Works byte by byte, so a letter of two UTF-8 bytes becomes two escapes, such as %C3%A9.
std::string Gff3Writer::EscapeSequenceId(const std::string& text) {
    static const char kAllowed[] = ".:^*$@!+_?-|";
    std::string escaped;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                  (byte >= '0' && byte <= '9');
        // strchr also finds the terminator of the allowed list, so a zero byte has to be ruled out
        // first or it would pass unescaped.
        if (alphanumeric || (byte != 0 && std::strchr(kAllowed, c) != nullptr))
            escaped += c;
        else
            AppendPercent(escaped, byte);
    }
    return escaped;
}

// '%' is escaped as well, so that a literal "%09" in the text becomes %2509 and does not decode to
// a tab. Bytes above 0x7f pass as they are.
std::string Gff3Writer::EscapeColumn(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(byte) || c == '%')
            AppendPercent(escaped, byte);
        else
            escaped += c;
    }
    return escaped;
}

// A bare ';' would end the attribute, '=' split its name from its value and ',' start a second
// value.
std::string Gff3Writer::EscapeAttribute(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(byte) || c == '%' || c == ';' || c == '=' || c == '&' || c == ',')
            AppendPercent(escaped, byte);
        else
            escaped += c;
    }
    return escaped;
}

bool Gff3Writer::Write(const SearchReport& report, std::ostream& out) const {
    if (!ReportCheck::Sites(report, "Gff3Writer"))
        return false;
    WriteHeader(out);
    const GenomeCoordinates coordinates(report);
    for (const SearchReport::Motif& motif : report.motifs)
        _Lines(coordinates, motif, out);
    out.flush();
    return static_cast<bool>(out);
}

void Gff3Writer::WriteHeader(std::ostream& out) const {
    out << "##gff-version 3\n";
}

bool Gff3Writer::WriteMotif(const SearchReport& report, const SearchReport::Motif& motif,
                            std::ostream& out) const {
    if (!ReportCheck::MotifSites(report, motif, "Gff3Writer"))
        return false;
    _Lines(GenomeCoordinates(report), motif, out);
    return static_cast<bool>(out);
}

void Gff3Writer::_Lines(const GenomeCoordinates& coordinates, const SearchReport::Motif& motif,
                        std::ostream& out) const {
    const std::string source = EscapeColumn(_source);
    const int width = motif.Width();
    const std::string name = EscapeAttribute(motif.id);
    int rank = 0;
    for (const SearchReport::Site& site : motif.sites) {
        const SitePlacement place = coordinates.Place(site, width);
        // A weight past the largest double (a long motif against a background that makes
        // its letters rare) is held as infinity: no number a reader could take for it,
        // so the site goes without one, as GFF3 writes a missing score.
        const bool weighed = std::isfinite(site.score);
        const std::string weight = weighed ? FormatText::Number(site.score) : ".";
        std::string line = EscapeSequenceId(place.reference);
        line += "\t" + source + "\tsequence_motif\t" + std::to_string(place.start + 1) + "\t" +
                std::to_string(place.end) + "\t" + weight + "\t" + (place.forward ? "+" : "-") +
                "\t.\t";
        line += "ID=" + name + "." + std::to_string(++rank) + ";Name=" + name +
                ";site=" + EscapeAttribute(site.letters) +
                (weighed ? ";weight=" + weight : std::string());
        if (site.pValue)
            line += ";pvalue=" + FormatText::Significant(*site.pValue, 3);
        if (site.qValue)
            line += ";qvalue=" + FormatText::Significant(*site.qValue, 3);
        line += "\n";
        out << line;
    }
}
