struct application_to_vertex
	{
	};


struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float4 ___output;
	};


vertex_to_fragment main(application_to_vertex IN,
			uniform float Kd,
			uniform float4x4 model_view_projection)
	{
	vertex_to_fragment OUT;

	float3 Ci=float3(0,0,0);
	float3 P=0;
	float Oi=1;
	Ci=(Kd).xxx;
	OUT.HPOS=mul(model_view_projection,float4(P,1));
	OUT.___output=float4(Ci,Oi);

	return OUT;
	}
