// Filtering a page's option entries by a search text.
#include "app/ai/OptionsFilter.h"

namespace Ombry {

// The two vectors run parallel to the page's entries: position i in both belongs to entry i, so
// neither may skip or reorder an entry, even one with an empty description.
OptionsFilter::OptionsFilter(const std::vector<OmbryLibrary::ManPage::Entry>& entries) {
    headers_.reserve(entries.size());
    details_.reserve(entries.size());
    for (const auto& entry : entries) {
        headers_.push_back(QString::fromStdString(entry.header).toLower());
        details_.push_back(QString::fromStdString(entry.details).toLower());
    }
}

// Only the ends are trimmed. For "\t-V " start stops at 1 and end at 3, giving "-v"; for blanks
// alone the two meet and the result is empty.
QString OptionsFilter::normalized(const QString& search) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = search.size();
    while (start < end && blank(search[start])) ++start;
    while (end > start && blank(search[end - 1])) --end;
    return search.mid(start, end - start).toLower();
}

std::vector<std::size_t> OptionsFilter::matching(const QString& search) const {
    const QString text = normalized(search);
    std::vector<std::size_t> indices;
    indices.reserve(headers_.size());
    // An empty text short-circuits the test, so blanks alone keep the whole list.
    for (std::size_t index = 0; index < headers_.size(); ++index)
        if (text.isEmpty() || headers_[index].contains(text) || details_[index].contains(text))
            indices.push_back(index);
    return indices;
}

}  // namespace Ombry
