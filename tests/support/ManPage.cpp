#include "ManPage.h"

#include <fstream>
#include <regex>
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
  for (auto& w : bold) w = std::regex_replace(w, std::regex(R"(\\-)"), "-");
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

std::set<std::string> ManPage::optionsOf(const std::string& helpText) {
  std::set<std::string> options;
  const std::regex option(R"((^|[\s\[|,])(--?[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(helpText.begin(), helpText.end(), option); it != std::sregex_iterator(); ++it)
    options.insert((*it)[2].str());
  return options;
}

}  // namespace testsupport
