/*
 * Turns a TOML parser's fault description into advice for the patch's author by searching it for
 * known phrases in a fixed order. A separate check on the raw text recognises UTF-16 from its
 * first bytes. Both work only on the text they are given and keep no state.
 */
#include "modhost/patch/SyntaxFault.h"

namespace modhost {

namespace {

// One row of the lookup table: a phrase to search for and the whole sentence that replaces the
// description.
struct Meaning {
    // Matched as a case-sensitive substring, so it has to follow the parser's wording exactly; a
    // phrase that no longer occurs there makes its fault fall through to a later row or to the
    // general message.
    const char* said;  // a part of the TOML reader's description
    const char* meant;
};

// Most specific first: the first whose words the description holds is taken.
const Meaning meanings[] = {
    {"string: unescaped control characters",
     "a text in quotes runs to the end of the line without its closing quote; add the closing \""},
    {"literal string: control characters",
     "a text in quotes runs to the end of the line without its closing quote; add the closing '"},
    {"string: encountered end-of-file", "a text in quotes is never closed; add the closing quote"},
    {"unknown escape sequence",
     "a \\ in a text in double quotes starts an escape this one is not; write a Windows path with / or in "
     "single quotes, such as 'C:\\take.wav'"},
    {"array: encountered end-of-file", "a list opened with [ is never closed; add the closing ]"},
    {"array: expected comma or closing",
     "a list is still open here: add the ] that closes it, or the comma between two of its items"},
    {"dangling comma", "a { ... } table ends with a comma; remove the last comma"},
    {"inline table", "a { ... } table closes on the line it opens, its items separated by commas; add the closing }"},
    {"table header", "a table's name is written [output] or [[module]]; add the missing ]"},
    {"cannot redefine existing table", "a second table of this name; [output] is given once, each [[module]] with "
                                       "two brackets"},
    {"cannot redefine existing", "this key is given a second time; give each key once"},
    {"key-value pair: expected value", "the key has no value after its =; give one, such as Gate = 10"},
    {"key-value pair: expected '='",
     "a key is followed by = and its value; a name with spaces goes in quotes, such as \"Mid Gain\" = 6"},
    {"expected a comment or whitespace",
     "only a # comment may follow the value on its line; put each key on a line of its own, and a text in quotes"},
    {"could not determine value type",
     "this value is no number, text, true or false, list or table; a text goes in quotes, such as Direction = "
     "\"Rev\""},
    {"boolean", "this value is no number, text, true or false, list or table; a text goes in quotes, such as "
                "Direction = \"Rev\""},
    {"leading zeroes", "a number starts with no 0 before its other digits: write 1, not 01"},
    {"floating-point: expected decimal digit", "a number is cut short: a decimal point or an e needs digits after it, "
                                              "such as 1.0 or 1e3"},
    {"root table: expected keys", "a line starts with a key, a [table] or a # comment, and this one with none"},
    {"invalid utf-8", "the file holds bytes here that are no UTF-8 text; save the patch as UTF-8"},
};

}  // namespace

std::string syntaxFaultText(std::string_view description)
{
    // Order decides between overlapping phrases: "cannot redefine existing table" also contains
    // "cannot redefine existing", so the row for tables has to stand before the one for keys, or a
    // repeated table would be told as a repeated key.
    for (const Meaning& meaning : meanings)
        if (description.find(meaning.said) != std::string_view::npos)
            return meaning.meant;
    // An unlisted fault keeps the parser's own words, so no detail is lost.
    return "the TOML here is malformed: " + std::string(description);
}

std::string encodingFault(std::string_view text)
{
    // FF FE marks little-endian UTF-16 and FE FF big-endian; text shorter than two bytes has no
    // mark.
    const bool byteOrderMark = text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                                    (text[0] == '\xFE' && text[1] == '\xFF'));
    // UTF-16 without a mark has a zero byte beside nearly every letter of a patch's text.
    const bool zeroBytes = text.substr(0, 64).find('\0') != std::string_view::npos;
    // Only the first 64 bytes are searched for zeros, or the whole text when it is shorter, so a
    // zero byte further on is not reported here.
    if (!byteOrderMark && !zeroBytes)
        return "";
    // The mark is the surer sign, so it is named even when zero bytes were found too.
    return std::string(byteOrderMark ? "the file is UTF-16 text (it starts with a UTF-16 byte-order mark)"
                                     : "the file holds zero bytes, as UTF-16 text does") +
           "; a patch is UTF-8 text: save it again as UTF-8 (in Notepad: Save As, Encoding UTF-8)";
}

}  // namespace modhost
