// Device objects and their name space, request packets, completion, cancel, work items, power.

#include "KernelImpl.h"
#include "RaceModel.h"

#include <algorithm>
#include <cstring>

using wdm::Context;
using wdm::Kernel;
using wdm::K;
using wdm::Note;
using wdm::Rule;

namespace {

constexpr ULONG kDeviceTag = MakePoolTag("Devi");
constexpr ULONG kIrpTag = MakePoolTag("Irp ");
constexpr ULONG kWorkTag = MakePoolTag("IoWk");

// IRP bookkeeping bits in IRP::SimState.
constexpr ULONG kDriverIrp = 0x1;   // IoAllocateIrp: the owner's completion routine must stop completion
// Set by IoBuildDeviceIoControlRequest's requests, whose sender learns the result through the
// event and status block instead of a completion routine.
constexpr ULONG kBuiltIrp = 0x2;    // IoBuildDeviceIoControlRequest: freed when completion reaches the top
constexpr ULONG kHarnessIrp = 0x4;  // sent by the harness; freed when completion reaches the top
// Set while a request is completing or complete. It is cleared again when a completion routine
// takes the request back, which is what allows it to be sent a second time.
constexpr ULONG kCompleted = 0x10;
// Set by IoCallDriver. Together with a clear kCompleted it means that a lower driver still holds
// the request.
constexpr ULONG kSent = 0x20;

std::u16string NameOf(PUNICODE_STRING name)
{
    if (!name || !name->Buffer)
        return {};
    // Length counts bytes and the buffer need not be terminated, so a Length of 8 gives 4
    // characters.
    return std::u16string(name->Buffer, name->Length / sizeof(WCHAR));
}

// Both name checks come before the allocation, so a refused name leaves nothing to undo and uses
// up no allocation number. Reserved names are tried first and give back the status chosen for
// them.
NTSTATUS CreateDevice(PDRIVER_OBJECT driver, ULONG extensionSize, const std::u16string& name, ULONG type,
                      ULONG characteristics, PDEVICE_OBJECT* device, bool counted)
{
    auto& k = K();
    if (!name.empty()) {
        for (auto& [n, status] : k.reservedNames) {
            if (wdm::EqualsNoCase(n, name))
                return status;
        }
        for (auto& [n, d] : k.names) {
            if (wdm::EqualsNoCase(n, name))
                return STATUS_OBJECT_NAME_COLLISION;
        }
    }
    // Rounds the header up to a multiple of 16 so that the extension starts on that boundary
    // within the block; a header of 200 bytes would give (200 + 15) & ~15 = 208.
    SIZE_T head = (sizeof(DEVICE_OBJECT) + 15) & ~SIZE_T(15);
    auto* block = static_cast<UCHAR*>(k.Allocate(NonPagedPool, head + extensionSize, kDeviceTag, counted));
    if (!block)
        return STATUS_INSUFFICIENT_RESOURCES;
    // Allocate fills memory with 0xCD, so the links, counts and extension have to be cleared here.
    std::memset(block, 0, head + extensionSize);
    auto* d = reinterpret_cast<PDEVICE_OBJECT>(block);
    d->Type = 3;
    d->Size = static_cast<USHORT>(sizeof(DEVICE_OBJECT) + extensionSize);
    d->DriverObject = driver;
    d->Flags = DO_DEVICE_INITIALIZING;
    d->Characteristics = characteristics;
    d->DeviceExtension = extensionSize ? block + head : nullptr;
    d->DeviceType = type;
    // A device alone needs one stack location; IoAttachDeviceToDeviceStack raises this when the
    // device is put on top of others.
    d->StackSize = 1;
    if (driver) {
        // New devices go to the head of the driver's list, so walking it from DeviceObject meets
        // the newest first.
        d->NextDevice = driver->DeviceObject;
        driver->DeviceObject = d;
    }
    if (!name.empty())
        k.names.emplace_back(name, d);
    *device = d;
    return STATUS_SUCCESS;
}

// These tables are keyed by the device's address, which the allocator may hand out again. Their
// entries go first so that a later device does not inherit them.
void FreeDevice(PDEVICE_OBJECT d)
{
    auto& k = K();
    k.deviceKeys.erase(d);
    k.driverKeys.erase(d);
    k.systemPower.erase(d);
    k.devicePower.erase(d);
    k.Free(d, kDeviceTag, true);
}

// Lays out the header, one spare location, then the usable locations in one block. The kind bit
// decides who may free the request and what happens when completion reaches the top.
PIRP AllocateIrp(CCHAR stackSize, ULONG kind, bool counted)
{
    if (stackSize < 1)
        Rule("request allocated without stack locations");
    // One spare location below the first keeps a driver that writes the next location of a
    // request with none left inside the block, so IoCallDriver can report it.
    SIZE_T bytes = sizeof(IRP) + (static_cast<SIZE_T>(stackSize) + 1) * sizeof(IO_STACK_LOCATION);
    auto* irp = static_cast<PIRP>(K().Allocate(NonPagedPool, bytes, kIrpTag, counted));
    if (!irp)
        return nullptr;
    std::memset(irp, 0, bytes);
    // The second + 1 steps over the spare, so location 1 is stack[0] and location n is stack[n -
    // 1].
    auto* stack = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1) + 1;
    irp->Type = 6;
    irp->Size = static_cast<USHORT>(bytes);
    irp->StackCount = stackSize;
    // A new request stands one past its top location. With a stack size of 2 it starts at 3, the
    // first IoCallDriver moves it to 2, and the next to 1.
    irp->CurrentLocation = static_cast<CCHAR>(stackSize + 1);
    irp->Tail.Overlay.CurrentStackLocation = stack + stackSize;
    // Tells apart two requests that happen to get the same address, which IoCompleteRequest relies
    // on after a completion routine has run.
    irp->Serial = ++K().irpSerial;
    irp->SimState = kind;
    return irp;
}

std::string IrpName(PIRP irp) { return "request #" + std::to_string(irp->Serial); }

}  // namespace

namespace wdm {

// Folds a to z alone; other characters must match exactly.
bool EqualsNoCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The allocation is not counted, so it neither shifts the number at which FailAllocation strikes
// nor appears among the leaks. The initializing flag is cleared at once, so the device is ready
// when returned.
PDEVICE_OBJECT Kernel::CreateHarnessDevice(PDRIVER_OBJECT driver, ULONG extensionSize, const std::u16string& name)
{
    PDEVICE_OBJECT d = nullptr;
    NTSTATUS status = CreateDevice(driver, extensionSize, name, FILE_DEVICE_UNKNOWN, 0, &d, false);
    if (!NT_SUCCESS(status))
        throw std::logic_error("harness device could not be created");
    d->Flags &= ~DO_DEVICE_INITIALIZING;
    return d;
}

// Takes the same path as a driver's delete, so outstanding references delay the release here too.
void Kernel::DeleteHarnessDevice(PDEVICE_OBJECT device) { IoDeleteDevice(device); }

PIRP Kernel::AllocateHarnessIrp(CCHAR stackSize) { return AllocateIrp(stackSize, kHarnessIrp, false); }

void Kernel::ReserveName(const std::u16string& name, NTSTATUS status)
{
    // Repeated entries for one name are allowed: CreateDevice uses the earliest, and ReleaseName
    // drops them all.
    m_impl->reservedNames.emplace_back(name, status);
}

void Kernel::ReleaseName(const std::u16string& name)
{
    auto& r = m_impl->reservedNames;
    r.erase(std::remove_if(r.begin(), r.end(), [&](auto& e) { return EqualsNoCase(e.first, name); }), r.end());
}

bool Kernel::NameInUse(const std::u16string& name) const
{
    for (auto& [n, d] : m_impl->names) {
        if (EqualsNoCase(n, name))
            return true;
    }
    return false;
}

void Kernel::RefuseAttach(PDEVICE_OBJECT target, bool refuse)
{
    auto& v = m_impl->refusingAttach;
    // Removing before adding keeps at most one entry per target, however often refusal is switched
    // on.
    v.erase(std::remove(v.begin(), v.end(), target), v.end());
    if (refuse)
        v.push_back(target);
}

POWER_STATE Kernel::PowerState(PDEVICE_OBJECT device, POWER_STATE_TYPE type) const
{
    auto& m = type == SystemPowerState ? m_impl->systemPower : m_impl->devicePower;
    auto it = m.find(device);
    POWER_STATE none{};
    // A device whose state was never set reads as a zeroed POWER_STATE.
    return it == m.end() ? none : it->second;
}

}  // namespace wdm

// The device block is counted, so it can be made to fail by FailAllocation and is listed as a leak
// if never deleted.
NTSTATUS IoCreateDevice(PDRIVER_OBJECT driver, ULONG extensionSize, PUNICODE_STRING name, ULONG deviceType,
                        ULONG characteristics, BOOLEAN, PDEVICE_OBJECT* device)
{
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        Rule("IoCreateDevice above PASSIVE_LEVEL");
    return CreateDevice(driver, extensionSize, NameOf(name), deviceType, characteristics, device, true);
}

void IoDeleteDevice(PDEVICE_OBJECT device)
{
    auto& k = K();
    if (device->AttachedDevice)
        Note("device deleted while another device is still attached to it");
    if (PDRIVER_OBJECT driver = device->DriverObject) {
        // Walks the address of each link instead of the devices, so removing the list head needs
        // no special case.
        for (PDEVICE_OBJECT* p = &driver->DeviceObject; *p; p = &(*p)->NextDevice) {
            if (*p == device) {
                *p = device->NextDevice;
                break;
            }
        }
    }
    k.names.erase(std::remove_if(k.names.begin(), k.names.end(), [&](auto& e) { return e.second == device; }),
                  k.names.end());
    // By now the device has left the driver's list and the name space, so its name can be reused
    // at once. The memory waits until ObDereferenceObject drops the last reference.
    if (device->ReferenceCount > 0) {
        k.deletePending.push_back(device);
        return;
    }
    FreeDevice(device);
}

PDEVICE_OBJECT IoGetAttachedDevice(PDEVICE_OBJECT device)
{
    while (device->AttachedDevice)
        device = device->AttachedDevice;
    return device;
}

// Refusal is looked up for the target named by the caller, not for the device that ends up
// directly below.
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT source, PDEVICE_OBJECT target)
{
    auto& refusing = K().refusingAttach;
    if (std::find(refusing.begin(), refusing.end(), target) != refusing.end())
        return nullptr;
    // The new device goes on top of whatever is already stacked. The old top is returned, and it
    // is the device to which the source must pass requests and from which it later detaches.
    PDEVICE_OBJECT top = IoGetAttachedDevice(target);
    top->AttachedDevice = source;
    // One more location than the device below needs: above a stack of 2, the source gets 3.
    source->StackSize = static_cast<CCHAR>(top->StackSize + 1);
    return top;
}

// Takes the lower device, as returned by the attach, and clears its upward link. The stack sizes
// are left alone.
void IoDetachDevice(PDEVICE_OBJECT target)
{
    if (!target->AttachedDevice)
        Note("IoDetachDevice on a device with nothing attached");
    target->AttachedDevice = nullptr;
}

void ObReferenceObject(PVOID object) { ++static_cast<PDEVICE_OBJECT>(object)->ReferenceCount; }

void ObDereferenceObject(PVOID object)
{
    auto* d = static_cast<PDEVICE_OBJECT>(object);
    // A count of zero does not free by itself. The block goes away here just when IoDeleteDevice
    // has already put the device on the pending list.
    if (--d->ReferenceCount > 0)
        return;
    auto& pending = K().deletePending;
    auto it = std::find(pending.begin(), pending.end(), d);
    if (it != pending.end()) {
        pending.erase(it);
        FreeDevice(d);
    }
}

// --- requests -----------------------------------------------------------------------------------

PIRP IoAllocateIrp(CCHAR stackSize, BOOLEAN) { return AllocateIrp(stackSize, kDriverIrp, true); }

void IoFreeIrp(PIRP irp)
{
    if (irp->SimState & kHarnessIrp)
        Rule("driver freed a request it does not own");
    // Freeing is allowed for a request never sent, from within its completion routine, and after
    // that routine took it back, since IoCompleteRequest then clears both bits.
    if ((irp->SimState & kSent) && !(irp->SimState & kCompleted))
        Rule(IrpName(irp) + " freed while a lower driver still holds it");
    K().Free(irp, kIrpTag, true);
}

// Moves the request down one location and runs the driver's handler in the caller's context. The
// result is that handler's own status, which may be STATUS_PENDING while the request lives on.
NTSTATUS IoCallDriver(PDEVICE_OBJECT device, PIRP irp)
{
    if (KeGetCurrentIrql() > DISPATCH_LEVEL)
        Rule("IoCallDriver above DISPATCH_LEVEL");
    wdm::race::Pass(irp);
    if (irp->SimState & kCompleted)
        Rule(IrpName(irp) + " sent on after it was completed");
    // StackCount + 1 is where a fresh request stands, so anything higher means more locations were
    // skipped than were entered.
    if (irp->CurrentLocation > irp->StackCount + 1)
        Rule(IrpName(irp) + " sent with its stack location skipped past the top");
    irp->SimState |= kSent;
    irp->CurrentLocation--;
    // Falling to 0 lands on the spare location. A request with a stack size of 2 reaches this on
    // its third send, going 3, 2, 1, 0.
    if (irp->CurrentLocation <= 0)
        Rule(IrpName(irp) + " has no stack location left for the next driver");
    irp->Tail.Overlay.CurrentStackLocation--;
    PIO_STACK_LOCATION stack = irp->Tail.Overlay.CurrentStackLocation;
    // Completion and cancel both read the device back from this field to call their routines.
    stack->DeviceObject = device;
    PDRIVER_DISPATCH dispatch = device->DriverObject ? device->DriverObject->MajorFunction[stack->MajorFunction] : nullptr;
    // A device without a driver, or a driver without this handler, fails the request on the spot.
    // The status is returned as a constant because the request may already be freed once it is
    // completed.
    if (!dispatch) {
        irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    return dispatch(device, irp);
}

// Climbs from the current location to the top, running the completion routines on the way, until
// one returns STATUS_MORE_PROCESSING_REQUIRED or no location is left.
void IoCompleteRequest(PIRP irp, KPRIORITY)
{
    if (KeGetCurrentIrql() > DISPATCH_LEVEL)
        Rule("IoCompleteRequest above DISPATCH_LEVEL");
    wdm::race::Pass(irp);
    if (irp->SimState & kCompleted)
        Rule(IrpName(irp) + " completed twice");
    if (irp->IoStatus.Status == STATUS_PENDING)
        Rule(IrpName(irp) + " completed with STATUS_PENDING");
    irp->SimState |= kCompleted;

    while (irp->CurrentLocation <= irp->StackCount) {
        PIO_STACK_LOCATION stack = irp->Tail.Overlay.CurrentStackLocation;
        // Records whether the driver at this location marked the request pending. It is refreshed
        // for every location passed, so a routine sees the answer of the driver just below it.
        irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) ? TRUE : FALSE;
        PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
        PVOID context = stack->Context;
        UCHAR control = stack->Control;
        // Wiped once the routine, context and flags have been copied out, so a request that is
        // sent again does not meet the old routine.
        std::memset(stack, 0, sizeof *stack);
        // Stepping up before the call makes the current location that of the driver that set the
        // routine, which the routine expects when it reads its own parameters.
        irp->CurrentLocation++;
        irp->Tail.Overlay.CurrentStackLocation++;
        NTSTATUS status = irp->IoStatus.Status;
        // Status picks the success or error flag, and cancellation is an extra reason to call. A
        // cancelled request that failed, with its routine set for cancel alone, still gets the
        // call.
        bool invoke = routine && ((NT_SUCCESS(status) && (control & SL_INVOKE_ON_SUCCESS)) ||
                                  (!NT_SUCCESS(status) && (control & SL_INVOKE_ON_ERROR)) ||
                                  (irp->Cancel && (control & SL_INVOKE_ON_CANCEL)));
        if (invoke) {
            // Past the top there is no location and thus no device: the routine belongs to whoever
            // allocated the request, and it gets null.
            PDEVICE_OBJECT upper = irp->CurrentLocation == irp->StackCount + 1
                                       ? nullptr
                                       : irp->Tail.Overlay.CurrentStackLocation->DeviceObject;
            // Saved beforehand because the routine may free the request, after which its fields
            // cannot be read.
            ULONG serial = irp->Serial;
            if (routine(upper, irp, context) == STATUS_MORE_PROCESSING_REQUIRED) {
                // The owner has it back, unless its routine already freed it.
                auto it = K().pool.find(irp);
                // The pool lookup uses the address alone, and the serial is read after the block
                // is known to exist. It differs if the freed address was given to another request
                // meanwhile, whose bits must stay untouched.
                if (it != K().pool.end() && irp->Serial == serial)
                    irp->SimState &= ~(kCompleted | kSent);
                // The request now belongs to the routine's driver, so nothing may touch it from
                // here on. That driver completes it again later, or reuses or frees it.
                return;
            }
        } else if (irp->PendingReturned && irp->CurrentLocation <= irp->StackCount) {
            // With no routine called, the pending mark is carried up to the next location. A
            // routine that does run has to carry it up itself by testing PendingReturned.
            IoMarkIrpPending(irp);
        }
    }

    // The climb has passed the top. The status block is filled before the event is set, so a woken
    // waiter finds the final result in it.
    if (irp->SimState & (kBuiltIrp | kHarnessIrp)) {
        if (irp->UserIosb)
            *irp->UserIosb = irp->IoStatus;
        if (irp->UserEvent)
            KeSetEvent(irp->UserEvent, IO_NO_INCREMENT, FALSE);
        // Kept until the kernel ends so that a second completion is caught rather than
        // touching freed memory; it no longer counts as outstanding.
        K().pool[irp].counted = false;
        return;
    }
    Note(IrpName(irp) + " from IoAllocateIrp was completed past its owner's completion routine");
}

void IoCopyCurrentIrpStackLocationToNext(PIRP irp)
{
    // At location 1 the next one down would be the spare, which belongs to no driver.
    if (irp->CurrentLocation <= 1)
        Rule(IrpName(irp) + " has no stack location left for the next driver");
    PIO_STACK_LOCATION current = IoGetCurrentIrpStackLocation(irp);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    // Copies just the fields that precede CompletionRoutine. The routine, context and flags are
    // the current driver's own business; carried down, they would make completion call that
    // routine twice.
    std::memcpy(next, current, offsetof(IO_STACK_LOCATION, CompletionRoutine));
    next->Control = 0;
    next->CompletionRoutine = nullptr;
    next->Context = nullptr;
}

// The routine is stored in the next lower location, the one completion leaves just before
// returning to this driver. Call it after IoCopyCurrentIrpStackLocationToNext, which clears that
// routine.
void IoSetCompletionRoutine(PIRP irp, PIO_COMPLETION_ROUTINE routine, PVOID context, BOOLEAN onSuccess,
                            BOOLEAN onError, BOOLEAN onCancel)
{
    if (irp->CurrentLocation <= 1)
        Rule(IrpName(irp) + " has no stack location left for a completion routine");
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->CompletionRoutine = routine;
    next->Context = context;
    next->Control = 0;
    if (onSuccess)
        next->Control |= SL_INVOKE_ON_SUCCESS;
    if (onError)
        next->Control |= SL_INVOKE_ON_ERROR;
    if (onCancel)
        next->Control |= SL_INVOKE_ON_CANCEL;
}

PIRP IoBuildDeviceIoControlRequest(ULONG ioControlCode, PDEVICE_OBJECT device, PVOID inputBuffer, ULONG inputLength,
                                   PVOID, ULONG outputLength, BOOLEAN internal, PKEVENT event,
                                   PIO_STATUS_BLOCK ioStatus)
{
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        Rule("IoBuildDeviceIoControlRequest above PASSIVE_LEVEL");
    // Takes its size from the target, so there are enough locations for that device and those
    // below it. Null comes back if the allocation fails.
    PIRP irp = AllocateIrp(device->StackSize, kBuiltIrp, true);
    if (!irp)
        return nullptr;
    irp->UserEvent = event;
    irp->UserIosb = ioStatus;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = internal ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = ioControlCode;
    next->Parameters.DeviceIoControl.InputBufferLength = inputLength;
    next->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
    // The input pointer is handed over without a copy, so the buffer must outlive the request.
    next->Parameters.DeviceIoControl.Type3InputBuffer = inputBuffer;
    return irp;
}

// The returned routine settles who owns the request: if a driver clears its routine and gets null
// back, cancel has already taken it, and the cancel routine will finish the job.
PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL routine)
{
    wdm::race::Pass(irp);
    PDRIVER_CANCEL old = irp->CancelRoutine;
    irp->CancelRoutine = routine;
    return old;
}

void IoAcquireCancelSpinLock(PKIRQL irql) { KeAcquireSpinLock(&K().cancelLock, irql); }
void IoReleaseCancelSpinLock(KIRQL irql) { KeReleaseSpinLock(&K().cancelLock, irql); }

BOOLEAN IoCancelIrp(PIRP irp)
{
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    // Set before the routine is taken, so a driver that installs its routine later can still find
    // out that the request was cancelled.
    irp->Cancel = TRUE;
    // Swapping in null means that one cancel takes the routine, and a second call finds nothing to
    // run and returns FALSE.
    PDRIVER_CANCEL routine = IoSetCancelRoutine(irp, nullptr);
    if (!routine) {
        IoReleaseCancelSpinLock(irql);
        return FALSE;
    }
    // The cancel routine runs with the lock held and needs this level to pass to
    // IoReleaseCancelSpinLock.
    irp->CancelIrql = irql;
    routine(IoGetCurrentIrpStackLocation(irp)->DeviceObject, irp);  // releases the cancel lock
    return TRUE;
}

// --- power --------------------------------------------------------------------------------------

NTSTATUS PoCallDriver(PDEVICE_OBJECT device, PIRP irp) { return IoCallDriver(device, irp); }

void PoStartNextPowerIrp(PIRP) {}

// Returns the state recorded before this call, zeroed the first time. System and device states are
// kept in separate maps.
POWER_STATE PoSetPowerState(PDEVICE_OBJECT device, POWER_STATE_TYPE type, POWER_STATE state)
{
    auto& m = type == SystemPowerState ? K().systemPower : K().devicePower;
    POWER_STATE previous{};
    if (auto it = m.find(device); it != m.end())
        previous = it->second;
    m[device] = state;
    return previous;
}

namespace {

// Carries the caller's arguments from PoRequestPowerIrp to PowerRequestDone, which deletes it.
struct PowerRequestContext {
    PDEVICE_OBJECT Device;
    UCHAR Minor;
    POWER_STATE State;
    PREQUEST_POWER_COMPLETE Completion;
    PVOID Context;
};

// The power manager starts a device's next power request after the last one completed.
char g_powerOrder;

NTSTATUS PowerRequestDone(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    wdm::race::Release(&g_powerOrder);
    auto* request = static_cast<PowerRequestContext*>(context);
    if (request->Completion)
        request->Completion(request->Device, request->Minor, request->State, request->Context, &irp->IoStatus);
    delete request;
    // Any status other than STATUS_MORE_PROCESSING_REQUIRED lets the climb go on, so the request
    // reaches the top and is retired there.
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS PoRequestPowerIrp(PDEVICE_OBJECT device, UCHAR minorFunction, POWER_STATE state,
                           PREQUEST_POWER_COMPLETE completion, PVOID context, PIRP* irpOut)
{
    if (KeGetCurrentIrql() > DISPATCH_LEVEL)
        Rule("PoRequestPowerIrp above DISPATCH_LEVEL");
    Kernel::Impl& k = K();
    // Recorded before the failure check, so PowerRequests also lists requests that were refused.
    k.powerRequests.push_back(state.DeviceState);
    if (k.failPowerRequest != STATUS_SUCCESS) {
        NTSTATUS failure = k.failPowerRequest;
        // The failure is used up by one request. The caller's completion is not called in that
        // case, so the returned status is its one notice.
        k.failPowerRequest = STATUS_SUCCESS;
        return failure;
    }
    auto* request = new PowerRequestContext{device, minorFunction, state, completion, context};
    PDEVICE_OBJECT top = IoGetAttachedDevice(device);
    // One location more than the stack needs: the top one belongs to the power manager.
    PIRP irp = Kernel::Current().AllocateHarnessIrp(static_cast<CCHAR>(top->StackSize + 1));
    irp->IoStatus.Status = STATUS_SUCCESS;
    // All three flags are set so that the context is freed and the caller told whatever the
    // outcome.
    IoSetCompletionRoutine(irp, &PowerRequestDone, request, TRUE, TRUE, TRUE);
    // Steps onto the power manager's own location by hand. For a stack size of 2 the request has 3
    // locations and moves from 4 to 3; the parameters then go into 2, where IoCallDriver takes the
    // top device.
    irp->CurrentLocation--;
    irp->Tail.Overlay.CurrentStackLocation--;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_POWER;
    next->MinorFunction = minorFunction;
    next->Parameters.Power.Type = DevicePowerState;
    next->Parameters.Power.State = state;
    if (irpOut)
        *irpOut = irp;
    // The request travels in a thread of its own, so the caller gets STATUS_PENDING and learns the
    // result through its completion.
    Kernel::Current().StartThread("power request", [top, irp] {
        wdm::race::Acquire(&g_powerOrder);
        IoCallDriver(top, irp);
    });
    return STATUS_PENDING;
}

NTSTATUS IoGetDeviceProperty(PDEVICE_OBJECT device, DEVICE_REGISTRY_PROPERTY property, ULONG bufferLength,
                             PVOID buffer, PULONG resultLength)
{
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        Rule("IoGetDeviceProperty above PASSIVE_LEVEL");
    if (property != DevicePropertyDriverKeyName)
        return STATUS_INVALID_PARAMETER;
    auto it = K().driverKeyNames.find(device);
    if (it == K().driverKeyNames.end())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    // The size is in bytes with the terminator: a 10-character name needs 22. It is reported
    // before the buffer is checked, so a first call with no buffer can ask for it.
    ULONG needed = static_cast<ULONG>((it->second.size() + 1) * sizeof(WCHAR));
    if (resultLength)
        *resultLength = needed;
    if (bufferLength < needed || !buffer)
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(buffer, it->second.c_str(), needed);
    return STATUS_SUCCESS;
}

void Kernel::SetDriverKeyName(PDEVICE_OBJECT pdo, const std::u16string& name) { K().driverKeyNames[pdo] = name; }

void Kernel::FailNextPowerRequest(NTSTATUS status) { K().failPowerRequest = status; }

const std::vector<DEVICE_POWER_STATE>& Kernel::PowerRequests() const { return m_impl->powerRequests; }

// --- work items ---------------------------------------------------------------------------------

struct IO_WORKITEM {
    // The device that each queued run keeps referenced and passes to the routine.
    PDEVICE_OBJECT Device;
    // True from queueing until the thread starts on the item; during that time it may be neither
    // freed nor queued again.
    bool Queued;
};

PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT device)
{
    auto* item = static_cast<PIO_WORKITEM>(K().Allocate(NonPagedPool, sizeof(IO_WORKITEM), kWorkTag, true));
    if (!item)
        return nullptr;
    item->Device = device;
    item->Queued = false;
    return item;
}

void IoFreeWorkItem(PIO_WORKITEM item)
{
    if (item->Queued)
        Rule("work item freed while still queued");
    K().Free(item, kWorkTag, true);
}

void IoQueueWorkItem(PIO_WORKITEM item, PIO_WORKITEM_ROUTINE routine, WORK_QUEUE_TYPE, PVOID context)
{
    if (item->Queued)
        Rule("work item queued twice");
    item->Queued = true;
    PDEVICE_OBJECT device = item->Device;
    // Keeps the device's memory until the routine has returned, even if the driver deletes the
    // device meanwhile.
    ObReferenceObject(device);
    // Items leave the queue in the order queued; once started they interleave like threads.
    Kernel::Current().StartThread("work item " + std::to_string(K().nextId), [item, routine, device, context] {
        // Cleared before the routine runs, so the routine may free its own item or queue it again.
        // The item is not touched afterwards, which is why the device is captured separately.
        item->Queued = false;
        auto& pending = K().deletePending;
        if (std::find(pending.begin(), pending.end(), device) != pending.end())
            Note("work item ran for a device that was already deleted");
        routine(device, context);
        // May be the last reference to a deleted device, so it has to come after the routine.
        ObDereferenceObject(device);
    });
    // Applies to the thread just started, which is taken to be the last in the list, so nothing
    // that starts another thread may come in between.
    K().threads.back()->workOrder = ++K().nextWorkOrder;
}
