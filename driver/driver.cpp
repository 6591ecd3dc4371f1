// Making the driver resident, and the dispatcher of its interrupt.
#include "driver/driver.h"

#include <array>
#include <memory>

#include "driver/controls/control_set.h"
#include "driver/services/services.h"

namespace driver {

namespace {

using namespace machine;

// Fields of the shapes, in the record's terms. A text at ES:SI or DS:DI is
// sent as its segment, its offset and the text.
constexpr std::uint16_t kTextEsSi = kFieldES | kFieldSI | kFieldTextEsSi;
constexpr std::uint16_t kTextDsDi = kFieldDS | kFieldDI | kFieldTextDsDi;
// Has neither AH nor AX, so each row that uses it adds the one it needs: "line" sends AH, "box"
// the whole of AX. ES goes as a plain word here, with no text behind it.
constexpr std::uint16_t kBoxWords = kFieldBX | kFieldCX | kFieldDX | kFieldSI | kFieldDI | kFieldES;
constexpr std::uint16_t kAnswer3 = kFieldBX | kFieldCX | kFieldDX;

// The defaults suit a service that only takes values, such as "put pixel": nothing is read back.
// Only the edit box passes true for writesEsSi.
constexpr RequestShape shape(std::uint16_t sent, std::uint16_t readBack = 0, bool writesEsSi = false) {
    return {sent, readBack, writesEsSi};
}

// Services that no program calls keep rows of their own for their shape;
// they are answered without effect (serviceNothing).
constexpr ServiceInfo kServices[] = {
    {0x0A, "set mode", serviceSetMode, shape(kFieldAX | kFieldBX, kFieldAX | kFieldCX | kFieldDX)},
    {0x0B, "put pixel", servicePutPixel, shape(kFieldAH | kFieldBX | kFieldCX | kFieldSI | kFieldES)},
    {0x0C, "read pixel", serviceReadPixel, shape(kFieldAH | kFieldBX | kFieldCX, kFieldSI | kFieldES)},
    {0x0D, "service 0D", serviceNothing, shape(kFieldAH | kFieldBX | kFieldCX | kFieldDX | kFieldDI)},
    {0x0E, "empty report", serviceEmptyReport, shape(kFieldAH | kFieldDI, kAnswer3)},
    {0x0F, "line", serviceLine, shape(kFieldAH | kBoxWords)},
    {0x10, "box", serviceBox, shape(kFieldAX | kBoxWords)},
    {0x11, "service 11", serviceNothing, shape(kFieldAH | kBoxWords)},
    {0x14, "window", serviceWindow,
     shape(kFieldAH | kFieldBX | kFieldCX | kFieldDX | kFieldDI | kFieldBP | kTextEsSi, kFieldBX)},
    {0x15, "service 15", serviceNothing,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldBP | kTextEsSi | kTextDsDi, kFieldBX)},
    {0x16, "button", serviceButton,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldBP | kTextEsSi, kFieldBX)},
    {0x17, "service 17", serviceNothing,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldBP | kTextEsSi, kFieldBX)},
    {0x18, "service 18", serviceNothing,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldBP | kTextEsSi | kTextDsDi, kFieldBX)},
    {0x19, "service 19", serviceNothing,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldDI | kFieldBP | kTextEsSi, kFieldBX)},
    {0x1A, "edit box", serviceEditBox,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldDI | kFieldBP | kTextEsSi, kFieldBX, true)},
    {0x1B, "list box", serviceListBox,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldDI | kFieldBP | kTextEsSi, kAnswer3)},
    {0x1C, "service 1C", serviceNothing,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldDI | kFieldBP | kTextEsSi, kFieldBX)},
    {0x1D, "slider", serviceSlider, shape(kFieldAX | kBoxWords | kFieldBP, kFieldBX)},
    {0x1E, "service 1E", serviceNothing, shape(kFieldAX | kBoxWords | kFieldBP, kFieldBX)},
    {0x1F, "service 1F", serviceNothing,
     shape(kFieldAH | kFieldBX | kFieldCX | kFieldDX | kFieldDI | kFieldBP | kTextEsSi, kFieldBX)},
    {0x28, "service 28", serviceNothing, shape(kFieldAH | kFieldBP | kTextEsSi)},
    {0x29, "text", serviceText,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldDI | kFieldBP | kTextEsSi, kFieldBX)},
    {0x2D, "pointer on", serviceMouseOn, shape(kFieldAH | kFieldDX)},
    {0x2E, "pointer off", serviceMouseOff, shape(kFieldAH)},
    {0x2F, "pointer move", serviceMouseMove, shape(kFieldAH | kFieldBX | kFieldCX | kFieldDX)},
    {0x32, "remove control", serviceRemoveControl, shape(kFieldAH | kFieldDI)},
    {0x33, "service 33", serviceNothing, shape(kFieldAH | kFieldDI)},
    {0x34, "service 34", serviceNothing, shape(kFieldAH | kFieldBX | kFieldCX | kFieldDI)},
    {0x3B, "wait for event", serviceWaitEvent, shape(kFieldAH | kFieldBP, kAnswer3)},
    {0x3C, "icon", serviceDrawIcon,
     shape(kFieldAX | kFieldBX | kFieldCX | kFieldBP | kTextEsSi | kTextDsDi, kFieldBX)},
    {0x3D, "bitmap", serviceDrawBitmap,
     shape(kFieldAH | kFieldBX | kFieldCX | kFieldBP | kTextEsSi, kFieldBX)},
    {0x3E, "background", serviceBackground, shape(kFieldAX | kFieldDX | kFieldDI | kTextEsSi, kFieldBX)},
    {0x46, "service 46", serviceNothing, shape(kFieldAH)},
};

// The table is built on the first call and kept. It has a slot for each value a byte can hold, so
// callers index it without a range check, but a number with no row gives null and they must test
// for that. The pointers lead into kServices, which lives as long as the program. If two rows had
// the same number, the later one would win.
const std::array<const ServiceInfo*, 256>& serviceIndex() {
    static const auto index = [] {
        std::array<const ServiceInfo*, 256> table{};
        for (const auto& row : kServices) table[row.number] = &row;
        return table;
    }();
    return index;
}

// Runs for each request on the driver's interrupt. `context` is the Driver pointer that install
// registered; it must be registered as exactly that type, since the cast from void* checks
// nothing. AH chooses the row: 0x0F runs serviceLine, while 0x12 has no row and goes to
// serviceNothing, so an unknown number is still answered.
void entryPoint(void* context, machine::Registers& regs) {
    auto& driver = *static_cast<Driver*>(context);
    const ServiceInfo* service = serviceIndex()[regs.ah()];
    if (service)
        service->handler(driver, regs);
    else
        serviceNothing(driver, regs);
}

}  // namespace

// Null for a number with no row.
const ServiceInfo* findService(std::uint8_t number) {
    return serviceIndex()[number];
}

// Reads the same rows as entryPoint, so the shape announced for a number and the handler that
// serves it cannot disagree.
machine::RequestShape requestShape(std::uint8_t number) {
    const ServiceInfo* service = serviceIndex()[number];
    return service ? service->shape : machine::RequestShape{};
}

// ControlSet receives the driver while it is still being constructed. That works because
// `controls` is the last member declared: the machine reference, the canvas and the flags are
// already set. A member added after it would not be ready yet.
Driver::Driver(machine::Machine& machine)
    : pc(machine), canvas(machine.video()), controls(std::make_unique<ControlSet>(*this)) {}

// Defined here, not in the header, because destroying the unique_ptr needs the complete
// ControlSet, which the header only declares.
Driver::~Driver() = default;

// Changes only the overlay's position; whether the pointer is shown is left as it was.
void Driver::syncPointer() {
    pc.video().setPointerPosition(pc.input().mouseX(), pc.input().mouseY());
}

void install(machine::Machine& pc) {
    // The machine takes ownership, and the raw pointer is used below as the entry point's context
    // and in the idle hook, so the driver must stay resident as long as either can be called.
    Driver* driver = &pc.keepResident(std::make_unique<Driver>(pc));
    pc.registerEntryPoint(kEntrySegment, kEntryOffset, entryPoint, driver, requestShape);
    // Set after the entry point is registered, so that the vector does not lead to an address with
    // nothing behind it.
    pc.dos().setInterruptVector(machine::kDriverVector, {kEntrySegment, kEntryOffset});
    // While the program polls the keyboard, the pointer follows the mouse.
    pc.setIdleHook([driver] {
        // The body is empty because taking an event is what moves the mouse position that
        // syncPointer reads. The events themselves are dropped, and the pointer is placed once,
        // after the last of them.
        while (driver->pc.input().nextMouse()) {
        }
        driver->syncPointer();
    });
}

}  // namespace driver
