// sorvanta-cli's fields: a reader's reply made into the page values, then
// arbitrary "name=value" texts applied and the record built from them.
// Input: kind, version, a length byte and the reply's payload, then edits:
// a field index byte (bit 7: as a secret from the environment) and a text.
#include <cstring>

#include "configRecord.h"
#include "fieldRules.h"
#include "fuzzDeviceInfo.h"
#include "fuzzTarget.h"
#include "sorvantaFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    const DeviceInfo info = fuzzDeviceInfo(in);

    ReaderSettings r = readerSettingsFromInfo(info);
    const std::vector<FieldDef> fields = readerFields(r.kind);
    FUZZ_CHECK(!fields.empty());
    for (const FieldDef& f : fields) (void)readerFieldValue(r, f.name);

    while (in.left() > 0) {
        const uint8_t pick = in.byte();
        const FieldDef& f = fields[(pick & 0x7F) % fields.size()];
        const std::string value = in.text();
        std::string error;
        const bool secret = (pick & 0x80) != 0;
        const bool set = secret ? readerSetSecret(r, f.name, value, &error)
                                : readerSetField(r, f.name, value, &error);
        FUZZ_CHECK(set || !error.empty());
        FUZZ_CHECK(readerFindField(r.kind, f.name) == nullptr ||
                   std::strcmp(readerFindField(r.kind, f.name)->name, f.name) == 0);
        if (set && f.type != FieldType::Secret) {
            // What info prints for a field is taken back as the same value.
            const std::string shown = readerFieldValue(r, f.name);
            FUZZ_CHECK(readerSetField(r, f.name, shown, &error));
            FUZZ_CHECK(readerFieldValue(r, f.name) == shown);
        }
    }

    (void)cfgCheckPage(r.page);
    FuzzExact out(std::vector<uint8_t>(CFG_RECORD_AREA, 0));
    FUZZ_CHECK(cfgWriteRecord(r.page, WaitLogin{}, out.data()) == cfgRecordSize(r.page.pageKind));
    return 0;
}
