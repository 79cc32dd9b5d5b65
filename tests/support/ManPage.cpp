#include "ManPage.h"

#include <fstream>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

// The words of a tag line in bold: all of ".B", every other one of ".BR"/".BI" (the first, third, ...).
std::vector<std::string> boldWords(const std::string& line) {
  std::istringstream in(line);
  std::string macro;
  in >> macro;
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    if (word.front() == '"' && (word.size() == 1 || word.back() != '"')) {  // a quoted word with blanks
      std::string rest;
      std::getline(in, rest, '"');
      word += rest + '"';
    }
    words.push_back(word);
  }
  std::vector<std::string> bold;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (macro == ".B" || i % 2 == 0) bold.push_back(words[i]);
  for (auto& w : bold) {
    for (std::size_t at; (at = w.find("\\-")) != std::string::npos;) w.erase(at, 1);  // roff's \- is a hyphen
  }
  return bold;
}

}  // namespace

ManPage ManPage::read(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  ManPage page;
  std::string section;
  bool tagLine = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      tagLine = false;
      continue;
    }
    if (line == ".TP") {
      tagLine = true;
      continue;
    }
    if (!tagLine) continue;
    tagLine = false;
    std::set<std::string>* into = section == "OPTIONS" ? &page.options : section == "CONFIGURATION" ? &page.keys : nullptr;
    if (!into) continue;
    for (const auto& word : boldWords(line)) into->insert(word);
  }
  return page;
}

// Every word that starts an option ("-h", "--config"), where a blank, "[", "|" or "," comes before it.
// Read by hand: GCC 12 warns falsely inside std::regex in the sanitizer build.
std::set<std::string> ManPage::optionsOf(const std::string& helpText) {
  std::set<std::string> options;
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  for (std::size_t i = 0; i < helpText.size(); ++i) {
    const bool starts = i == 0 || std::isspace(static_cast<unsigned char>(helpText[i - 1])) ||
                        helpText[i - 1] == '[' || helpText[i - 1] == '|' || helpText[i - 1] == ',';
    if (!starts || helpText[i] != '-') continue;
    std::size_t end = i + 1;
    if (end < helpText.size() && helpText[end] == '-') ++end;
    if (end >= helpText.size() || !lower(helpText[end])) continue;
    while (end < helpText.size() && (lower(helpText[end]) || helpText[end] == '-')) ++end;
    options.insert(helpText.substr(i, end - i));
    i = end - 1;
  }
  return options;
}

}  // namespace testsupport
