#pragma once
// Dispatcher objects, waits, spin locks, interrupt levels, interlocked counters,
// delays, time and pool, as the kernel names them.

#include "wdm/Types.h"

enum EVENT_TYPE : UCHAR { NotificationEvent = 0, SynchronizationEvent = 1 };
enum KWAIT_REASON : UCHAR { Executive = 0 };

struct DISPATCHER_HEADER {
    UCHAR Type;        // EVENT_TYPE
    LONG SignalState;  // non-zero when signalled
};

struct KEVENT {
    DISPATCHER_HEADER Header;
};
using PKEVENT = KEVENT*;
using PRKEVENT = KEVENT*;

// Holds the id of the owning context while acquired, 0 when free.
using KSPIN_LOCK = ULONG_PTR;
using PKSPIN_LOCK = KSPIN_LOCK*;

using KPRIORITY = LONG;
constexpr KPRIORITY IO_NO_INCREMENT = 0;

enum POOL_TYPE : UCHAR { NonPagedPool = 0, PagedPool = 1 };

void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state);
LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait);
void KeClearEvent(PRKEVENT event);
LONG KeResetEvent(PRKEVENT event);
LONG KeReadStateEvent(PRKEVENT event);

// Timeout: null waits for ever; negative is relative, positive absolute, in 100 ns units.
// Returns STATUS_SUCCESS or STATUS_TIMEOUT.
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON reason, KPROCESSOR_MODE mode, BOOLEAN alertable,
                               PLARGE_INTEGER timeout);
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable, PLARGE_INTEGER interval);

void KeInitializeSpinLock(PKSPIN_LOCK lock);
void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql);
void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql);

KIRQL KeGetCurrentIrql();
void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql);
void KeLowerIrql(KIRQL newIrql);

// System time in 100 ns units since the simulation started.
void KeQuerySystemTime(PLARGE_INTEGER time);

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);

PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T bytes, ULONG tag);
void ExFreePool(PVOID block);
void ExFreePoolWithTag(PVOID block, ULONG tag);

void RtlZeroMemory(PVOID dest, SIZE_T length);
void RtlCopyMemory(PVOID dest, const void* source, SIZE_T length);
