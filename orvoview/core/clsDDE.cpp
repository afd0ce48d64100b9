/*
 * Queues command texts, parses them and runs them one at a time. Add decodes a text before
 * queueing it; each Execute call takes the first one, and StartExecute lets ParseDdeCommand
 * classify it and then acts on the result. Parsing touches no shared state, while the queue and
 * the busy flag belong to the clsDDE object.
 */
#include "orvoview/core/clsDDE.h"

#include <optional>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
namespace forms = orvo::forms;

namespace {

// The value after key up to the next "&" or the end; nullopt when the key is absent.
std::optional<String> QueryValue(const String& query, const String& key) {
    // InStr counts from 1 and gives 0 for no match. In "PATIENTCODE=77&ACTION=SHOW" the key
    // "PatientCode=" is found at 1, so the value starts at index 12 and ends before the "&" at 14:
    // "77".
    const long at = forms::InStr(query, key, forms::vbTextCompare);
    if (at == 0) return std::nullopt;
    const size_t start = size_t(at - 1) + key.size();
    const size_t end = query.find(u'&', start);
    return query.substr(start, end == String::npos ? String::npos : end - start);
}

}  // namespace

String DecodeDdeCommand(const String& received) { return forms::Replace(received, u"%26", u"&"); }

// A text that does not fit the expected form comes back with action Ignore and empty fields.
DdeCommand ParseDdeCommand(const String& command) {
    DdeCommand out;
    size_t argStart;
    const size_t quote = command.find(u'"'), bracket = command.find(u'(');
    if (quote != String::npos) argStart = quote + 1;
    else if (bracket != String::npos) argStart = bracket + 1;
    else return out;
    const size_t comma = command.find(u',');
    String verb, argument;
    if (comma == String::npos) {
        if (bracket == String::npos) return out;
        verb = forms::UCase(command.substr(0, bracket));
        // GOTO's argument has no quotes, so only the ")" is cut: GOTO(123) gives "123". Other
        // verbs lose the quote and the bracket: OPEN("a.orv") gives "a.orv".
        const size_t cut = verb == u"GOTO" ? 1 : 2;
        // Without this test the unsigned length below would wrap round on a text that is too
        // short.
        if (command.size() < argStart + cut) return out;
        argument = command.substr(argStart, command.size() - cut - argStart);
    } else {
        // The two characters before the argument are its bracket and quote.
        if (argStart < 2 || comma < argStart + 1) return out;
        verb = forms::UCase(command.substr(0, argStart - 2));
        argument = command.substr(argStart, comma - 1 - argStart);
    }
    out.verb = verb;
    out.originalArgument = argument;
    out.argument = forms::UCase(argument);
    if (forms::UCase(argument.substr(0, 5)) == u"ORVO:") {
        const String query = out.argument.substr(5);
        // The first key found in this order decides, even when the query holds several. The value
        // comes from the upper-case argument.
        for (const char16_t* key : {u"PatientCode=", u"ExamID=", u"BillingNo="}) {
            if (auto value = QueryValue(query, key)) {
                out.action = DdeCommand::Action::Query;
                out.queryKey = forms::UCase(String(key).substr(0, String(key).size() - 1));
                out.queryValue = *value;
                if (!value->empty()) out.queryAction = QueryValue(query, u"Action=").value_or(String());
                break;
            }
        }
        return out;
    }
    const String upper = out.argument;
    if (verb == u"OPEN" && upper.size() >= 3 && upper.substr(upper.size() - 3) == u"ORV")
        out.action = DdeCommand::Action::OpenExamFile;
    else if (verb == u"GOTO") out.action = DdeCommand::Action::GotoExam;
    return out;
}

void clsDDE::Add(const String& command) {
    const String decoded = DecodeDdeCommand(command);
    queue_.push_back(decoded);
    LogError(u"AddDDE->" + command + u" -- " + decoded);
}

void clsDDE::Execute() {
    // A handler that lets events run can bring in another timer tick; busy_ makes that nested call
    // return at once.
    if (busy_ || queue_.empty()) return;
    busy_ = true;
    const String command = queue_.front();
    if (!forms::Trap([&] { StartExecute(command); })) {
        LogError(u"clsDDE.Execute " + command);
        forms::Err().Clear();
    }
    // The command leaves the queue only after it has run, and also when it failed, so a failing
    // command cannot block those behind it.
    queue_.pop_front();
    busy_ = false;
}

int clsDDE::StartExecute(const String& command) {
    const DdeCommand parsed = ParseDdeCommand(command);
    switch (parsed.action) {
    case DdeCommand::Action::OpenExamFile:
        // The handler is optional, and calling an empty std::function would throw.
        if (OpenExamFile) OpenExamFile(parsed.originalArgument);
        break;
    case DdeCommand::Action::GotoExam: GotoExam(long(forms::Val(parsed.argument)), u"", 0, u"1696"); break;
    default: break;
    }
    return 0;
}

int clsDDE::GotoExam(long, const String&, long, const String&) { return 0; }

clsDDE& DDE() {
    static clsDDE dde;
    return dde;
}

}  // namespace orvoview
