// Making the driver resident, and the dispatcher of its interrupt.
#include "driver/driver.h"

#include <array>
#include <memory>

#include "driver/controls/control_set.h"
#include "driver/services/services.h"

namespace driver {

namespace {

constexpr ServiceInfo kServices[] = {
    {0x0A, "set mode", serviceSetMode},
    {0x0B, "put pixel", servicePutPixel},
    {0x0C, "read pixel", serviceReadPixel},
    {0x0E, "empty report", serviceEmptyReport},
    {0x0F, "line", serviceLine},
    {0x10, "box", serviceBox},
    {0x14, "window", serviceWindow},
    {0x16, "button", serviceButton},
    {0x1A, "edit box", serviceEditBox},
    {0x1B, "list box", serviceListBox},
    {0x1D, "slider", serviceSlider},
    {0x29, "text", serviceText},
    {0x2D, "pointer on", serviceMouseOn},
    {0x2E, "pointer off", serviceMouseOff},
    {0x2F, "pointer move", serviceMouseMove},
    {0x32, "remove control", serviceRemoveControl},
    {0x3B, "wait for event", serviceWaitEvent},
    {0x3C, "icon", serviceDrawIcon},
    {0x3D, "bitmap", serviceDrawBitmap},
    {0x3E, "background", serviceBackground},
};

const std::array<const ServiceInfo*, 256>& serviceIndex() {
    static const auto index = [] {
        std::array<const ServiceInfo*, 256> table{};
        for (const auto& row : kServices) table[row.number] = &row;
        return table;
    }();
    return index;
}

void entryPoint(void* context, machine::Registers& regs) {
    auto& driver = *static_cast<Driver*>(context);
    const ServiceInfo* service = serviceIndex()[regs.ah()];
    if (service)
        service->handler(driver, regs);
    else
        serviceNothing(driver, regs);
}

}  // namespace

const ServiceInfo* findService(std::uint8_t number) {
    return serviceIndex()[number];
}

Driver::Driver(machine::Machine& machine)
    : pc(machine), canvas(machine.video()), controls(std::make_unique<ControlSet>(*this)) {}

Driver::~Driver() = default;

void Driver::syncPointer() {
    pc.video().setPointerPosition(pc.input().mouseX(), pc.input().mouseY());
}

void install(machine::Machine& pc) {
    Driver* driver = &pc.keepResident(std::make_unique<Driver>(pc));
    pc.registerEntryPoint(kEntrySegment, kEntryOffset, entryPoint, driver);
    pc.dos().setInterruptVector(machine::kDriverVector, {kEntrySegment, kEntryOffset});
    // While the program polls the keyboard, the pointer follows the mouse.
    pc.setIdleHook([driver] {
        while (driver->pc.input().nextMouse()) {
        }
        driver->syncPointer();
    });
}

}  // namespace driver
