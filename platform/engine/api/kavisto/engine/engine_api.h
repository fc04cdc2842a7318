/* The C interface between the engine and the application library. Everything that crosses is
   copied: a callee copies what it keeps, and each side frees only what it allocated. */
#ifndef KAVISTO_ENGINE_API_H
#define KAVISTO_ENGINE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KV_ENGINE_API_VERSION 1u
#define KV_APP_ENTRY_SYMBOL "kavisto_app_main"

typedef struct KvResponder KvResponder; /* opaque; answer it exactly once */

/* A reply to a message the application sent; data is valid only during the call. */
typedef void (*KvReplyCallback)(const uint8_t* data, size_t size, void* user_data);
/* A message for a channel the application handles; data is valid only during the call. */
typedef void (*KvMessageHandler)(const uint8_t* data, size_t size, KvResponder* responder, void* user_data);

typedef struct KvEngineApi {
    uint32_t version;
    void* engine;
    /* Sends to the platform side; the callback runs once, later, on the UI thread. */
    void (*send)(void* engine, const char* channel, const uint8_t* data, size_t size,
                 KvReplyCallback callback, void* user_data);
    /* Sets (or with a null handler removes) the application's handler of a channel. */
    void (*set_handler)(void* engine, const char* channel, KvMessageHandler handler, void* user_data);
    /* Answers a message that the application handled. */
    void (*respond)(void* engine, KvResponder* responder, const uint8_t* data, size_t size);
    /* The QWidget* that the application builds its root view into. */
    void* root_widget;
} KvEngineApi;

/* The application's entry: 0 when it started; non-zero ends the host with that status. */
typedef int (*KvAppEntry)(const KvEngineApi* api);

#ifdef __cplusplus
}
#endif

#endif
