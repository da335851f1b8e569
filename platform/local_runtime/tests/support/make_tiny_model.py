#!/usr/bin/env python3
"""Writes a tiny qwen3-architecture GGUF model with random weights (fixed seed) and the real
vocabulary of the runtime's qwen2 vocabulary file, for the local model's tests and benchmarks.
The weights mean nothing; the tokenizer, chat template and tensor layout are those of the family.

Usage: make_tiny_model.py <vocabulary.gguf> <output.gguf>   (gguf-py on PYTHONPATH)
"""
import sys

import numpy as np
from gguf import GGUFReader, GGUFValueType, GGUFWriter

EMBEDDING = 64
LAYERS = 2
HEADS = 4
KV_HEADS = 2
HEAD_SIZE = 16
FEED_FORWARD = 128
CONTEXT = 32768
SEED = 20261217

# The family's chat template: ChatML turns, and an empty thinking block when thinking is off.
CHAT_TEMPLATE = (
    "{%- for message in messages %}"
    "{{- '<|im_start|>' + message.role + '\\n' + message.content + '<|im_end|>' + '\\n' }}"
    "{%- endfor %}"
    "{%- if add_generation_prompt %}{{- '<|im_start|>assistant\\n' }}"
    "{%- if enable_thinking is defined and enable_thinking is false %}"
    "{{- '<think>\\n\\n</think>\\n\\n' }}{%- endif %}{%- endif %}"
)

TOKENIZER_KEYS = [
    "tokenizer.ggml.model", "tokenizer.ggml.pre", "tokenizer.ggml.tokens",
    "tokenizer.ggml.token_type", "tokenizer.ggml.merges", "tokenizer.ggml.eos_token_id",
    "tokenizer.ggml.padding_token_id", "tokenizer.ggml.bos_token_id",
]


def field_value(field):
    kind = field.types[0]
    if kind == GGUFValueType.ARRAY:
        element = field.types[1]
        if element == GGUFValueType.STRING:
            return [bytes(field.parts[i]).decode("utf-8") for i in field.data], element
        return [field.parts[i].tolist()[0] for i in field.data], element
    if kind == GGUFValueType.STRING:
        return bytes(field.parts[field.data[0]]).decode("utf-8"), None
    return field.parts[field.data[0]].tolist()[0], None


def main():
    vocabulary_path, output_path = sys.argv[1], sys.argv[2]
    reader = GGUFReader(vocabulary_path)
    rng = np.random.default_rng(SEED)
    writer = GGUFWriter(output_path, "qwen3")
    writer.add_name("ombry-test-tiny-qwen3")
    writer.add_context_length(CONTEXT)
    writer.add_embedding_length(EMBEDDING)
    writer.add_block_count(LAYERS)
    writer.add_feed_forward_length(FEED_FORWARD)
    writer.add_head_count(HEADS)
    writer.add_head_count_kv(KV_HEADS)
    writer.add_key_length(HEAD_SIZE)
    writer.add_value_length(HEAD_SIZE)
    writer.add_rope_freq_base(1000000.0)
    writer.add_layer_norm_rms_eps(1e-6)
    writer.add_file_type(1)  # mostly F16
    vocabulary_size = 0
    for key in TOKENIZER_KEYS:
        value, element = field_value(reader.fields[key])
        kind = reader.fields[key].types[0]
        if key == "tokenizer.ggml.tokens":
            vocabulary_size = len(value)
        writer.add_key_value(key, value, kind, sub_type=element)
    writer.add_chat_template(CHAT_TEMPLATE)

    def weights(*shape, dtype=np.float16):
        return (rng.standard_normal(shape) * 0.2).astype(dtype)

    def norm(size):
        return np.ones(size, dtype=np.float32)

    writer.add_tensor("token_embd.weight", weights(vocabulary_size, EMBEDDING))
    writer.add_tensor("output_norm.weight", norm(EMBEDDING))
    for layer in range(LAYERS):
        prefix = f"blk.{layer}."
        writer.add_tensor(prefix + "attn_norm.weight", norm(EMBEDDING))
        writer.add_tensor(prefix + "attn_q.weight", weights(HEADS * HEAD_SIZE, EMBEDDING))
        writer.add_tensor(prefix + "attn_k.weight", weights(KV_HEADS * HEAD_SIZE, EMBEDDING))
        writer.add_tensor(prefix + "attn_v.weight", weights(KV_HEADS * HEAD_SIZE, EMBEDDING))
        writer.add_tensor(prefix + "attn_output.weight", weights(EMBEDDING, HEADS * HEAD_SIZE))
        writer.add_tensor(prefix + "attn_q_norm.weight", norm(HEAD_SIZE))
        writer.add_tensor(prefix + "attn_k_norm.weight", norm(HEAD_SIZE))
        writer.add_tensor(prefix + "ffn_norm.weight", norm(EMBEDDING))
        writer.add_tensor(prefix + "ffn_gate.weight", weights(FEED_FORWARD, EMBEDDING))
        writer.add_tensor(prefix + "ffn_up.weight", weights(FEED_FORWARD, EMBEDDING))
        writer.add_tensor(prefix + "ffn_down.weight", weights(EMBEDDING, FEED_FORWARD))
    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()


if __name__ == "__main__":
    main()
