/*
 * Swaps the standard error descriptor for a temporary file around a call, then reads that file
 * back for its last line.
 */
#include "base/stderr_capture.h"

#include <cstdio>
#include <unistd.h>

bool runCapturingStderr(const std::function<bool()>& call, std::string& lastLine)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    std::FILE* scratch = std::tmpfile();
    if (saved < 0 || scratch == nullptr || dup2(fileno(scratch), STDERR_FILENO) < 0) {
        if (saved >= 0)
            close(saved);
        if (scratch != nullptr)
            std::fclose(scratch);
        return call();
    }
    const bool succeeded = call();
    // Flushed before the descriptor goes back; text still buffered would otherwise reach the
    // terminal and be missing from lastLine.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(scratch);
    char line[512];
    while (std::fgets(line, sizeof line, scratch) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (!text.empty())
            lastLine = text;
    }
    std::fclose(scratch);
    return succeeded;
}
