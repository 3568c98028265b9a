#pragma once
// Collects what the program reports (message boxes and notices) while it lives, instead of
// letting it reach standard error.

#include "base/report.h"

#include <string>
#include <vector>

class ReportCollector {
public:
    ReportCollector()
    {
        setReportSink([this](const Report& report) { reports.push_back(report); });
    }
    ~ReportCollector() { setReportSink(nullptr); }
    ReportCollector(const ReportCollector&) = delete;
    ReportCollector& operator=(const ReportCollector&) = delete;

    // Every report as "caption|text|style" for a box, "text" for a notice.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const Report& r : reports)
            out.push_back(r.kind == ReportKind::MessageBox ? r.caption + "|" + r.text + "|" + std::to_string(r.style)
                                                           : r.text);
        return out;
    }

    std::vector<Report> reports;
};
