// Trace texts of the link module. A link is a NetTracer: it hands each text
// to its diagnostics observers that take trace texts; with none the text is
// never formatted.
#pragma once

#if defined(__GNUC__)
#define DBG_PRINTF_LIKE __attribute__((format(printf, 2, 3)))
#else
#define DBG_PRINTF_LIKE
#endif

class NetTracer {
  public:
    virtual bool tracing() const = 0;
    virtual void trace(const char* text) = 0;

  protected:
    ~NetTracer() = default;
};

// Formats and hands the text on while to is tracing; nullptr: nowhere.
void dbgTrace(NetTracer* to, const char* fmt, ...) DBG_PRINTF_LIKE;
