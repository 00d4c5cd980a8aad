#include "pdfdevice.h"

namespace nconvert {

// Start-up sets the decoder up through a procedure it keeps for later, but only when the
// device it started with wants text for its characters; the operator that does it is no longer
// reachable by name afterwards, so it is taken out of that procedure.
const char kStartupCompletionProgram[] = R"PS(
2 dict begin
/decoder null def
/findin {
  {
    dup type /operatortype eq {
      dup 64 string cvs (.setupUnicodeDecoder) eq { /decoder exch def } { pop } ifelse
    } {
      dup type dup /arraytype eq exch /packedarraytype eq or { findin } { pop } ifelse
    } ifelse
  } forall
} def
1183615869 internaldict /.delayed_init_queue get 1000 get findin
/decoder load null ne /Unicode /Decoding resourcestatus { pop pop true } { false } ifelse and {
  currentglobal true setglobal
  /Unicode /Decoding findresource /decoder load exec
  setglobal
} if
end
)PS";

namespace {

// The device is chosen in the graphics state start-up left at the bottom, sized and set up as
// start-up sizes and sets up the device named on its command line: the paper size, every
// device parameter given there, the character cache, the halftone screen, the graphics state
// and start-up's own settings for the PDF writer (priority 1010: its distiller parameters,
// 2000: telling it the initial graphics state). The writer and its page end are noted, so that
// the end can tell whether the document left them in force. The save at the end keeps the
// document from getting back below it, where the start-up device still is.
const char kDeviceProgram[] = R"PS(
grestoreall
/pdfwrite finddevice
@PAGESIZE@ mark /PageSize 3 -1 roll 4 -1 roll putdeviceprops
dup getdeviceprops
counttomark 2 idiv { systemdict 2 index known { pop dup load counttomark 2 roll } { pop pop } ifelse } repeat
/OutputFile @OUTPUT@ /AutoRotatePages @ROTATION@
counttomark 2 add -1 roll putdeviceprops
setdevice
userdict /.nconvertWriter currentdevice put
mark 18 dup dtransform exch abs cvi 31 add 32 idiv 4 mul exch abs cvi mul
cachestatus pop pop pop pop pop exch pop 0.01 mul cvi .max dup 10 idiv exch setcacheparams
.setdefaultscreen initgraphics gsave
1183615869 internaldict /.delayed_init_queue get dup 1010 get exec 2000 get exec
<< /AutoRotatePages @ROTATION@ >> setdistillerparams
userdict /.nconvertEndPage currentpagedevice /EndPage get put
save pop
<< /NeverEmbed [ ] >> setdistillerparams
)PS";

// A PostScript string of any bytes.
std::string HexString(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex = "<";
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex + ">";
}

void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

}  // namespace

std::string PdfDeviceProgram(const std::string& outputFile, bool encapsulated,
                             const PageSize& pageSize) {
    // A page whose text runs sideways (a landscape document drawn turned on portrait paper) is
    // shown turned, so that it reads upright. Not an EPS figure: there a long vertical axis
    // label would turn the whole figure on its side.
    const char* rotation = encapsulated ? "/None" : "/PageByPage";
    std::string program = kDeviceProgram;
    Replace(program, "@OUTPUT@", HexString(outputFile));
    Replace(program, "@ROTATION@", rotation);
    Replace(program, "@PAGESIZE@",
            "[" + std::to_string(pageSize.width) + " " + std::to_string(pageSize.height) + "]");
    return program;
}

}  // namespace nconvert
