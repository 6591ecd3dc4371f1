// make_man3 REFERENCE.md OUTDIR: the kit's man(3) pages, made from the
// programmers' reference so that the reference stays their one source.
//
// Every `### `kvName`` section of the reference becomes kvName.3; the
// sections of the start-up shell and the program start (`### `shell/shell.h``
// and the others) become kvis_shell.3, kvis_console.3 and kvis_boot.3; and
// kvis_client.3 gives the library as a whole ("How a call travels") with
// every procedure under SEE ALSO. A procedure's page carries the text that
// its group's heading says of all of them (its NOTES), and names the other
// procedures of the group. The NAME line of every page holds "kvis", so
// that `man -k kvis` lists them all.
//
// Markdown is read as the reference writes it: paragraphs, `code`,
// **bold**, links, pictures (left out: a terminal shows none), lists of
// "- " items, tables (one tagged paragraph a row) and fenced code.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Section {
    std::string name;   // the page's name: kvBox, kvis_shell
    std::string title;  // the heading's text without its backticks
    std::vector<std::string> lines;
};

struct Group {
    std::string heading;
    std::vector<std::string> intro;  // the group's own text, before its first procedure
    std::vector<Section> sections;
};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Text for roff: a backslash doubled, a hyphen in code kept a minus.
std::string escape(const std::string& text, bool code) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && code)
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// Inline markdown to roff: `code` bold, **strong** bold, [text](link) as
// text, ![picture](file) left out.
std::string inlineText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '`') {
            const auto end = text.find('`', i + 1);
            if (end != std::string::npos) {
                out += "\\fB" + escape(text.substr(i + 1, end - i - 1), true) + "\\fR";
                i = end + 1;
                continue;
            }
        }
        if (startsWith(text.substr(i, 2), "**")) {
            const auto end = text.find("**", i + 2);
            if (end != std::string::npos) {
                out += "\\fB" + inlineText(text.substr(i + 2, end - i - 2)) + "\\fR";
                i = end + 2;
                continue;
            }
        }
        const bool picture = text[i] == '!' && i + 1 < text.size() && text[i + 1] == '[';
        if (text[i] == '[' || picture) {
            const std::size_t open = picture ? i + 1 : i;
            const auto close = text.find("](", open);
            const auto end = close == std::string::npos ? close : text.find(')', close);
            if (end != std::string::npos) {
                if (!picture) out += inlineText(text.substr(open + 1, close - open - 1));
                i = end + 1;
                continue;
            }
        }
        out += escape(std::string(1, text[i]), false);
        ++i;
    }
    return out;
}

// A roff text line may not begin with a dot or an apostrophe.
std::string textLine(const std::string& roff) {
    if (!roff.empty() && (roff[0] == '.' || roff[0] == '\'')) return "\\&" + roff;
    return roff;
}

std::vector<std::string> tableCells(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    bool inCode = false;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '`') inCode = !inCode;
        if (row[i] == '|' && !inCode) {
            cells.push_back(trim(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

bool isTableRule(const std::string& line) {
    return startsWith(line, "|") && line.find_first_not_of("|-: ") == std::string::npos;
}

// Block markdown to roff.
void writeBody(std::ostream& out, const std::vector<std::string>& lines) {
    std::string paragraph;
    bool inList = false;
    auto flush = [&] {
        if (paragraph.empty()) return;
        out << (inList ? ".IP \\(bu 2\n" : ".PP\n") << textLine(inlineText(paragraph)) << "\n";
        paragraph.clear();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (startsWith(line, "```")) {
            flush();
            inList = false;
            out << ".PP\n.RS 4\n.nf\n";
            for (++i; i < lines.size() && !startsWith(lines[i], "```"); ++i)
                out << textLine(escape(lines[i], true)) << "\n";
            out << ".fi\n.RE\n";
        } else if (startsWith(line, "|")) {
            flush();
            inList = false;
            if (isTableRule(line)) continue;
            const auto cells = tableCells(line);
            if (cells.empty()) continue;
            std::string rest;
            for (std::size_t c = 1; c < cells.size(); ++c) rest += (c > 1 ? "; " : "") + cells[c];
            out << ".TP\n" << textLine(inlineText(cells[0].empty() ? "\\(em" : cells[0])) << "\n";
            out << textLine(inlineText(rest.empty() ? "-" : rest)) << "\n";
        } else if (startsWith(line, "![")) {
            flush();  // a picture alone on its line
        } else if (trim(line).empty()) {
            flush();
            inList = false;
        } else if (startsWith(line, "- ")) {
            flush();
            inList = true;
            paragraph = line.substr(2);
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + trim(line);
        }
    }
    flush();
}

// The first clause of the section's description (not its synopsis), in
// lower case from its first letter, short enough for a NAME line. A short
// section puts its description after the synopsis, behind a colon.
std::string summary(const Section& section) {
    std::vector<std::string> paragraphs{""};
    for (const auto& line : section.lines) {
        if (trim(line).empty()) {
            if (!paragraphs.back().empty()) paragraphs.emplace_back();
            continue;
        }
        if (startsWith(line, "![") || startsWith(line, "|") || startsWith(line, "```")) continue;
        paragraphs.back() += (paragraphs.back().empty() ? "" : " ") + trim(line);
    }
    std::string text;
    const std::string& synopsis = paragraphs.front();
    const auto colon = synopsis.find("`: ");
    if (colon != std::string::npos)
        text = synopsis.substr(colon + 3);
    else if (paragraphs.size() > 1)
        text = paragraphs[1];
    std::string plain;
    for (char c : text)
        if (c != '`' && c != '*') plain += c;
    // The clause ends at a stop outside parentheses.
    int depth = 0;
    for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
        depth += plain[i] == '(' ? 1 : plain[i] == ')' ? -1 : 0;
        const bool stop = (plain[i] == '.' || plain[i] == ';' || plain[i] == ':') && plain[i + 1] == ' ';
        if (depth == 0 && stop && i > 8) {
            plain.resize(i);
            break;
        }
    }
    if (!plain.empty() && plain.back() == '.') plain.pop_back();
    if (plain.size() > 70) {
        const auto comma = plain.rfind(", ", 70);
        const auto cut = comma != std::string::npos && comma > 20 ? comma : plain.rfind(' ', 66);
        plain = plain.substr(0, cut) + (comma == cut ? "" : "...");
    }
    // A parenthesis the cut left open goes, with what it began.
    const auto open = plain.rfind('(');
    if (open != std::string::npos && plain.find(')', open) == std::string::npos)
        plain = trim(plain.substr(0, open));
    if (!plain.empty() && plain.back() == ',') plain.pop_back();
    if (plain.size() > 1 && !std::isupper(static_cast<unsigned char>(plain[1])))
        plain[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(plain[0])));
    return plain;
}

std::string pageName(const std::string& title) {
    if (startsWith(title, "kv")) return title;
    if (title == "boot/boot.h") return "kvis_boot";
    if (title == "shell/shell.h") return "kvis_shell";
    if (title == "shell/console.h") return "kvis_console";
    return {};
}

std::vector<Group> readReference(std::istream& in, std::vector<std::string>& overview) {
    std::vector<Group> groups;
    std::string line;
    std::vector<std::string>* target = nullptr;
    bool inFence = false;
    while (std::getline(in, line)) {
        if (startsWith(line, "```")) inFence = !inFence;
        if (!inFence && startsWith(line, "## ")) {
            const std::string heading = trim(line.substr(3));
            target = nullptr;
            if (heading == "How a call travels") {
                target = &overview;
            } else {
                groups.push_back({heading, {}, {}});
                target = &groups.back().intro;
            }
            continue;
        }
        if (!inFence && startsWith(line, "### ") && !groups.empty()) {
            std::string title = trim(line.substr(4));
            if (title.size() > 2 && title.front() == '`' && title.back() == '`')
                title = title.substr(1, title.size() - 2);
            const std::string name = pageName(title);
            if (name.empty()) {
                target = nullptr;
                continue;
            }
            groups.back().sections.push_back({name, title, {}});
            target = &groups.back().sections.back().lines;
            continue;
        }
        if (target) target->push_back(line);
    }
    return groups;
}

// The shell's and the start's pages list several procedures each: their
// NAME says what the header is for.
std::string kitPageSummary(const std::string& name) {
    if (name == "kvis_boot") return "kvis kit: the program start, boot::runProgram";
    if (name == "kvis_shell") return "kvis kit: the start-up shell, the driver check and the mode chooser";
    return "kvis kit: the text console, timer ticks, the keyboard and random numbers";
}

void writeHeader(std::ostream& out, const std::string& name, const std::string& what) {
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out << ".TH " << upper << " 3 2026-12-21 \"K_VIS 1.0\" \"K_VIS programmer's manual\"\n";
    out << ".SH NAME\n" << name << " \\- " << escape(what, false) << "\n";
}

void writeSeeAlso(std::ostream& out, const std::vector<std::string>& pages) {
    out << ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < pages.size(); ++i)
        out << ".BR " << pages[i] << " (3)" << (i + 1 < pages.size() ? "," : "") << "\n";
}

bool writePage(const std::string& dir, const Section& section, const Group& group) {
    std::ofstream out(dir + "/" + section.name + ".3");
    const bool procedure = startsWith(section.name, "kv") && section.name.rfind("kvis_", 0) != 0;
    writeHeader(out, section.name,
                procedure ? "kvis client: " + summary(section) : kitPageSummary(section.name));
    out << ".SH SYNOPSIS\n.nf\n";
    if (procedure)
        out << ".B #include <client/kvis_client.h>\n";
    else
        out << ".B #include <" << section.title << ">\n";
    out << ".fi\n.SH DESCRIPTION\n";
    writeBody(out, section.lines);
    bool introHasText = false;
    for (const auto& line : group.intro) introHasText = introHasText || !trim(line).empty();
    if (introHasText) {
        out << ".SH NOTES\n.PP\nWhat holds for every procedure of \\(lq" << escape(group.heading, false)
            << "\\(rq:\n";
        writeBody(out, group.intro);
    }
    std::vector<std::string> seeAlso{"kvis_client"};
    for (const auto& other : group.sections)
        if (other.name != section.name) seeAlso.push_back(other.name);
    writeSeeAlso(out, seeAlso);
    out << ".PP\n.BR kvis (7)\n";
    return static_cast<bool>(out);
}

bool writeOverview(const std::string& dir, const std::vector<std::string>& overview,
                   const std::vector<Group>& groups) {
    std::ofstream out(dir + "/kvis_client.3");
    writeHeader(out, "kvis_client", "kvis client library: the procedures that reach the K_VIS driver");
    out << ".SH SYNOPSIS\n.nf\n.B #include <client/kvis_client.h>\n.fi\n.SH DESCRIPTION\n";
    writeBody(out, overview);
    out << ".SH PROCEDURES\n";
    for (const auto& group : groups) {
        if (group.sections.empty()) continue;
        out << ".TP\n" << escape(group.heading, false) << "\n";
        std::string names;
        for (const auto& section : group.sections)
            names += (names.empty() ? "" : ", ") + ("\\fB" + section.name + "\\fR(3)");
        out << names << "\n";
    }
    out << ".SH SEE ALSO\n.BR kvis (7),\n.BR kvis_shell (3),\n.BR kvis_console (3),\n.BR kvis_boot (3)\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_man3 REFERENCE.md OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "make_man3: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> overview;
    const auto groups = readReference(in, overview);
    bool ok = writeOverview(argv[2], overview, groups);
    std::size_t pages = 0;
    for (const auto& group : groups)
        for (const auto& section : group.sections) {
            ok = writePage(argv[2], section, group) && ok;
            ++pages;
        }
    if (!ok || pages == 0) {
        std::fprintf(stderr, "make_man3: %s\n",
                     pages == 0 ? "no procedure sections found" : "a page could not be written");
        return 1;
    }
    return 0;
}
