// orvo-exam-seeds FOLDER: small exam files of the older format ("ORVO"), both
// header forms, with every section kind, as seeds for the exam reader's fuzzing
// (the demo CD gives the current format's).
#include <cstdio>
#include <string>

#include "tools/fixtures/LegacyWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvo-exam-seeds FOLDER\n");
        return 2;
    }
    using orvo::fixtures::Bytes;
    using orvo::fixtures::LegacyWriter;
    const std::string dir = argv[1];
    auto body = [](LegacyWriter& w) {
        w.Section(-1).TextField("BrojIskaznice", "P7").TextField("PrezimeIme", "Horvat, Ana");
        w.DateField("DatumRod", 29254.0).TextField("Spol", " Z ");
        w.Section(-2).DateField("Datum", 37144.35).TextField("Vrst", "RTG").TextField("UID", "9.8.7");
        w.Int16Field("Broj", 3).Float32Field("X", 1.5f).Float64Field("Y", 2.5).Int32Field("Z", 9);
        w.Embedded(3, Bytes(40, 0x44)).Section(-3).TextField("Code", "c1").Int16Field("Width", 9);
        w.Embedded(2, Bytes(20, 0x55)).Section(-3).TextField("Code", "c2");
        w.Section(-5).TextField("a", "b").Section(-6).Section(-8).Int16Field("q", 1);
        w.Embedded(8, Bytes(16, 0x66)).Section(-3).TextField("Code", "c3");
    };
    LegacyWriter one, two;
    one.HeaderForm1("unused", "L-1");
    two.HeaderForm(2, "unused", "import-7", "L-100", 3);
    body(one);
    body(two);
    const bool ok = one.Save(dir + "/legacy-form1.orv") && two.Save(dir + "/legacy-form2.orv");
    return ok ? 0 : 1;
}
